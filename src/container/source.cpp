/*
 * Bounds-checked reads by position: ReadBytes turns a source's result codes into a string or an
 * Error, and MemorySource answers from the string it holds.
 */
#include "container/source.h"

#include <cstring>

namespace container {

uint32_t MemorySource::ReadAt(uint64_t offset, char* out, std::size_t n) const {
  // Subtracting only after the first test avoids wrap-around: of 10 bytes, offset 8 leaves 2, so n
  // = 3 is short.
  if (offset > bytes_.size() || n > bytes_.size() - offset) return kShort;
  if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
  return kDone;
}

std::string MemorySource::ErrorMessage(uint32_t code) const {
  // Memory has no errors of its own but kShort, which has no message here.
  return "read: error " + std::to_string(code);
}

Result<std::string> ReadBytes(const ByteSource& source, uint64_t offset, std::size_t n,
                              std::string_view short_message) {
  // Checked before the string is made, so a length past the end sizes no allocation.
  if (offset > source.size() || n > source.size() - offset) return Error{std::string(short_message)};
  std::string bytes(n, '\0');
  const uint32_t code = source.ReadAt(offset, bytes.data(), n);
  if (code == ByteSource::kShort) return Error{std::string(short_message)};
  if (code != ByteSource::kDone) return Error{source.ErrorMessage(code)};
  return bytes;
}

}  // namespace container
