/*
 * Converts between the text of a number and a double, and picks how a stored number is written
 * out. RenderStoredNumber joins the steps: it parses strictly, writes the shortest plain form, and
 * falls back to a rounded general form when that has too many digits. Text that does not parse
 * comes back unchanged.
 */
#include "workbook/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace workbook {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Long enough for any double in fixed notation (the smallest subnormal has
// 767 significant decimals after 323 zeros, but the shortest round-trip form
// needs at most about 330 characters).
constexpr std::size_t kPlainBufferSize = 400;

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  // A sign or a point alone is no number, but .5 and 5. both pass. Needing a digit here also keeps
  // out inf and nan, which from_chars would accept.
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_start = i;
    while (i < n && IsDigit(text[i])) ++i;
    if (i == exponent_start) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  double value = 0;
  // from_chars takes no leading plus sign.
  std::string_view body = text.substr(text[0] == '+' ? 1 : 0);
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // from_chars reports both directions with this one code and leaves `value` alone, so strtod
  // tells them apart: 1e-400 becomes 0, while 1e400 becomes infinity and is refused.
  if (error == std::errc::result_out_of_range) {
    // Underflow reads as zero (or the nearest subnormal); overflow is no number.
    std::string copy(body);
    value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return std::nullopt;
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return value;
}

std::string ShortestPlain(double value) {
  char buffer[kPlainBufferSize];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

// A minus sign and a leading zero count too: -0.5 gives 3.
int PlainDigitCount(double value) {
  std::string plain = ShortestPlain(value);
  int count = static_cast<int>(plain.size());
  if (plain.find('.') != std::string::npos) --count;
  return count;
}

// Rounds to `digits` significant digits and drops trailing zeros: 0.30000000000000004 at 15 digits
// gives 0.3.
std::string GeneralStyle(double value, int digits) {
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string RenderStoredNumber(std::string_view stored) {
  std::optional<double> value = ParseNumber(stored);
  if (!value) return std::string(stored);
  std::string plain = ShortestPlain(*value);
  int count = static_cast<int>(plain.size()) - (plain.find('.') != std::string::npos ? 1 : 0);
  if (count <= kShownDigits) return plain;
  return GeneralStyle(*value, kShownDigits);
}

}  // namespace workbook
