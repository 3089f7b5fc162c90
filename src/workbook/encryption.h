// What a workbook file that is a compound file (container/compound.h) is
// refused with: an encrypted package, whose password the tool does not have,
// or anything else, such as a legacy binary workbook.
//
// Reads the file through its byte source, never whole: the compound file's
// structures that lead to the "EncryptionInfo" stream, that stream's first 4
// bytes (the version), and the rest of it only for agile and standard
// encryption, whose description must be readable; at most
// kMaxEncryptionInfoSize bytes of it are ever held.
#pragma once

#include <cstddef>
#include <string>

#include "container/source.h"

namespace workbook {

// An EncryptionInfo stream larger than this is not one that any producer
// writes (an agile description takes a few KiB): it is taken for an
// unreadable description.
constexpr std::size_t kMaxEncryptionInfoSize = std::size_t{1} << 20;

// The message a compound file is refused with: "zip: not a valid zip file"
// for a package with agile (4.4) or standard (2, 3 or 4 with minor 2)
// encryption; "unsupported workbook file format" for everything else (no or a
// short EncryptionInfo stream, other versions, an unreadable or oversized
// description, a damaged compound file or one shorter than its structures
// claim); the source's message ("read <path>: <reason>") when reading the
// file fails.
std::string CompoundFileError(const container::ByteSource& source);

}  // namespace workbook
