// MS-CFB compound files (an encrypted package or a legacy binary workbook):
// recognising one, and reading a stream of its root storage.
//
// Takes the whole file; reads only the compound file's header, FAT, mini FAT,
// directory and the stream asked for, within the file's bounds, with every
// chain walk bounded by the number of sectors. Never decrypts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace container {

// True when the file starts with the compound-file signature D0 CF 11 E0 A1
// B1 1A E1. Only the first eight bytes count: a package that stores those
// bytes inside a member is still a package.
bool IsCompoundFile(std::string_view bytes);

// The bytes of the stream named `name` (compared exactly) in the root storage
// of the compound file `bytes`, or nothing when the file is not a readable
// compound file (another version or sector size, a damaged header, FAT or
// directory), has no such stream, or the stream's chain is damaged.
std::optional<std::string> ReadRootStream(std::string_view bytes, std::u16string_view name);

}  // namespace container
