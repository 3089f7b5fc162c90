// The compound-file test: what a workbook file that is an MS-CFB compound
// file (an encrypted package or a legacy binary workbook) is refused with.
//
// Takes the whole file; reads only the compound file's header, FAT,
// directory and its "EncryptionInfo" stream, within the file's bounds, with
// every chain walk bounded by the number of sectors. Never decrypts.
#pragma once

#include <string>
#include <string_view>

namespace workbook {

// True when the file starts with the compound-file signature D0 CF 11 E0 A1
// B1 1A E1. Only the first eight bytes count: a package that stores those
// bytes inside a member is still a package.
bool IsCompoundFile(std::string_view bytes);

// The message a compound file is refused with: "zip: not a valid zip file"
// for a package with agile (4.4) or standard (2, 3 or 4 with minor 2)
// encryption, whose password the tool does not have; "unsupported workbook
// file format" for everything else (no or a short EncryptionInfo stream, other
// versions, an unreadable description, a damaged compound file).
std::string CompoundFileError(std::string_view bytes);

}  // namespace workbook
