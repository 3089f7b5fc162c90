// Integers written as decimal text.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Appends the decimal `digits` of a magnitude, with "-" first when
// `negative`, and with zeros after any sign until the text is `width`
// characters long (the sign counts towards the width). For integers wider
// than any built-in type, which give their own digits.
inline void AppendZeroPadded(std::string& out, std::string_view digits, bool negative, int width) {
  const std::size_t length = digits.size() + (negative ? 1 : 0);
  if (negative) out.push_back('-');
  if (width > 0 && static_cast<std::size_t>(width) > length) out.append(static_cast<std::size_t>(width) - length, '0');
  out.append(digits);
}

// Appends `value` in decimal to `out`, with zeros after any sign until the
// text is `width` characters long, as printf's "%0*lld" writes it (the sign
// counts towards the width).
inline void AppendZeroPadded(std::string& out, int64_t value, int width) {
  char digits[24];
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const char* const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  AppendZeroPadded(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), value < 0, width);
}

}  // namespace text
