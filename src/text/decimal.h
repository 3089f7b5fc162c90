// Integers written as decimal text.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

// Appends `value` in decimal to `out`, with zeros after any sign until the
// text is `width` characters long, as printf's "%0*lld" writes it (the sign
// counts towards the width).
inline void AppendZeroPadded(std::string& out, int64_t value, int width) {
  char digits[24];
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const char* const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const auto length = static_cast<std::size_t>(end - digits) + (value < 0 ? 1 : 0);
  if (value < 0) out.push_back('-');
  if (width > 0 && static_cast<std::size_t>(width) > length) out.append(static_cast<std::size_t>(width) - length, '0');
  out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace text
