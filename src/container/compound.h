// MS-CFB compound files (an encrypted package or a legacy binary workbook):
// recognising one, and reading the start of a stream of its root storage.
//
// Takes the file as a byte source read by position (container/source.h) and
// never holds it whole: it reads the header, the DIFAT, the FAT sectors that
// the chains it follows pass through (one at a time), the directory entries
// it visits, the mini FAT and mini-stream sectors the stream needs, and no
// more of the stream than asked for. Every chain walk is bounded by the
// number of sectors in the file and by fixed caps (compound.cpp), so memory
// stays within about a MiB besides the bytes asked for, whatever the file's
// size or its header's claims. Never decrypts, never writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "container/source.h"
#include "result.h"

namespace container {

// True when the file starts with the compound-file signature D0 CF 11 E0 A1
// B1 1A E1. Only the first eight bytes count (`head` may be just those): a
// package that stores those bytes inside a member is still a package.
bool IsCompoundFile(std::string_view head);

// The start of a stream: its size as its directory entry declares it, and
// its first bytes.
struct StreamStart {
  uint64_t size = 0;
  std::string bytes;  // the first min(size, n) bytes asked for
};

// The first `n` bytes (all of them when the stream is shorter) of the stream
// named `name` (compared exactly) in the root storage of the compound file in
// `source`. Nothing when the file is not a readable compound file (another
// version or sector size, a damaged header, DIFAT, FAT or directory, a
// structure beyond the caps, bytes the structures claim but the file does not
// hold), has no such stream, or the chain that carries those bytes is
// damaged; the rest of the stream's chain is not looked at. Fails only when
// reading the source fails, with the source's message ("read <path>:
// <reason>").
Result<std::optional<StreamStart>> ReadRootStream(const ByteSource& source, std::u16string_view name, std::size_t n);

}  // namespace container
