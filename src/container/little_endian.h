// Little-endian integers read from a byte string, as the container formats
// and the descriptions inside them store their fields. The caller checks that
// the bytes are there (`at` + the width at most the size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace container {

inline uint16_t LoadU16(std::string_view bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}
inline uint32_t LoadU32(std::string_view bytes, std::size_t at) {
  return LoadU16(bytes, at) | static_cast<uint32_t>(LoadU16(bytes, at + 2)) << 16;
}
inline uint64_t LoadU64(std::string_view bytes, std::size_t at) {
  return LoadU32(bytes, at) | static_cast<uint64_t>(LoadU32(bytes, at + 4)) << 32;
}

}  // namespace container
