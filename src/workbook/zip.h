// The ZIP container: the central directory and the inflating of members.
//
// Takes the whole archive in memory; gives back the members in directory
// order and, for one member, its bytes inflated and checked against the
// declared size and CRC-32. Never allocates from a declared size beyond what
// the compressed data could inflate to, and never reads outside the archive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace zip {

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflate = 8;

// The most a Deflate stream can expand: a 258-byte match costs at least two
// bits, so one compressed byte yields at most 1032 bytes (plus the block
// headers of a tiny stream).
inline constexpr uint64_t kMaxDeflateRatio = 1032;

struct Member {
  std::string name;  // as stored in the directory
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t local_header_offset = 0;
};

// Reads the end-of-central-directory record (and its ZIP64 form) and the
// central directory. Error: "zip: not a valid zip file".
Result<std::vector<Member>> ReadDirectory(std::string_view archive);

// Inflates one member of `archive` in full and verifies its size and CRC-32.
// Errors: "zip: unsupported compression algorithm", "zip: not a valid zip
// file" (a bad local header or data outside the archive), "flate: corrupt
// input" (damaged Deflate data), "zip: size mismatch in member NAME" and
// "zip: checksum error".
Result<std::string> Extract(std::string_view archive, const Member& member);

}  // namespace zip
