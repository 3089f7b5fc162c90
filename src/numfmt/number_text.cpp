#include "numfmt/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "text/ascii.h"

namespace numfmt {
namespace {

// The shortest scientific form of a double: 17 digits, point, exponent.
constexpr std::size_t kScientificBufferSize = 32;

}  // namespace

// The shortest decimal digits that read back as `magnitude` (0 or more),
// written without exponent: for large values the digits are padded with
// zeros, never replaced by the longer exact expansion of the double. Empty
// for values that are not finite.
std::string_view ShortestMagnitude(double magnitude, char (&buffer)[kPlainBufferSize]) {
  if (!std::isfinite(magnitude)) return {};
  if (magnitude == 0) {
    buffer[0] = '0';
    return std::string_view(buffer, 1);
  }
  char scientific[kScientificBufferSize];
  auto result = std::to_chars(scientific, scientific + sizeof scientific, magnitude, std::chars_format::scientific);
  if (result.ec != std::errc()) return {};
  const std::string_view form(scientific, static_cast<std::size_t>(result.ptr - scientific));
  const std::size_t e = form.find('e');
  char digits[kScientificBufferSize];
  std::size_t count = 0;
  for (char c : form.substr(0, e)) {
    if (c != '.') digits[count++] = c;
  }
  int exponent = 0;
  const std::string_view exponent_text = form.substr(e + 1);
  const std::size_t sign = exponent_text[0] == '+' ? 1 : 0;
  std::from_chars(exponent_text.data() + sign, exponent_text.data() + exponent_text.size(), exponent);
  // The decimal point goes after `integer` digits (none or negative: zeros
  // follow "0." first).
  const long integer = static_cast<long>(exponent) + 1;
  std::size_t length = 0;
  auto put = [&](char c) { buffer[length++] = c; };
  if (integer <= 0) {
    put('0');
    put('.');
    for (long i = 0; i < -integer; ++i) put('0');
    for (std::size_t i = 0; i < count; ++i) put(digits[i]);
  } else {
    for (long i = 0; i < integer; ++i) put(static_cast<std::size_t>(i) < count ? digits[i] : '0');
    if (static_cast<std::size_t>(integer) < count) {
      put('.');
      for (std::size_t i = static_cast<std::size_t>(integer); i < count; ++i) put(digits[i]);
    }
  }
  return std::string_view(buffer, length);
}

namespace {

// For a decimal number that from_chars found out of range: whether it is
// tiny rather than huge, from where its first significant digit stands.
bool RoundsToZero(std::string_view number) {
  std::size_t i = number[0] == '-' ? 1 : 0;
  while (i < number.size() && number[i] == '0') ++i;
  int64_t magnitude = 0;  // the power of ten of the first significant digit, plus one
  while (i < number.size() && text::IsAsciiDigit(number[i])) ++i, ++magnitude;
  if (magnitude == 0 && i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && number[i] == '0'; ++i) --magnitude;
  }
  const std::size_t e = number.find_first_of("eE");
  if (e != std::string_view::npos) {
    int64_t exponent = 0;
    const bool negative = number[e + 1] == '-';
    for (std::size_t k = e + 1; k < number.size(); ++k) {
      if (text::IsAsciiDigit(number[k])) exponent = std::min<int64_t>(exponent * 10 + (number[k] - '0'), 1'000'000'000);
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude <= 0;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && text::IsAsciiDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text::IsAsciiDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_start = i;
    while (i < n && text::IsAsciiDigit(text[i])) ++i;
    if (i == exponent_start) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  double value = 0;
  // from_chars takes no leading plus sign.
  std::string_view body = text.substr(text[0] == '+' ? 1 : 0);
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too small for the smallest subnormal reads as zero; too large for the
    // largest double is no number.
    if (!RoundsToZero(body)) return std::nullopt;
    value = body[0] == '-' ? -0.0 : 0.0;
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return value;
}

namespace {

// The characters of a plain form but its point: `magnitude` as
// ShortestMagnitude writes it, with a minus sign when `negative`.
int PlainDigits(std::string_view magnitude, bool negative) {
  const bool has_point = magnitude.find('.') != std::string_view::npos;
  return static_cast<int>(magnitude.size()) - (has_point ? 1 : 0) + (negative ? 1 : 0);
}

}  // namespace

int PlainDigitCount(double value) {
  char buffer[kPlainBufferSize];
  return PlainDigits(ShortestMagnitude(std::fabs(value), buffer), std::signbit(value));
}

std::string GeneralStyle(double value, int digits) {
  char buffer[64];
  // The general format of to_chars is C's %g in the "C" locale, whatever
  // locale the process has; %G writes its letters in upper case.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  std::string text(buffer, error == std::errc() ? end : buffer);
  for (char& c : text) c = text::AsciiUpper(c);
  return text;
}

namespace {

// True for a plain number written as its own shortest form with at most 15
// digits: optional minus sign, "0" or digits without a leading zero, and
// optionally a point and digits not ending in 0. A decimal of at most 15
// significant digits reads back from the nearest double unchanged, and no
// shorter text reads as that double, so such a text shows as it is.
bool IsShownAsStored(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && text[i] == '-') ++i;
  if (i == n || !text::IsAsciiDigit(text[i])) return false;
  if (text[i] == '0') {
    ++i;
  } else {
    while (i < n && text::IsAsciiDigit(text[i])) ++i;
  }
  std::size_t count = i;
  if (i < n) {
    if (text[i] != '.' || i + 1 == n || text[n - 1] == '0') return false;
    for (++i; i < n; ++i) {
      if (!text::IsAsciiDigit(text[i])) return false;
    }
    count = n - 1;
  }
  return count <= static_cast<std::size_t>(kShownDigits);
}

// The text a number shows, into `scratch`: its shortest plain form, made
// once, when that is short enough, else the general style.
void RenderValue(double value, std::string& scratch) {
  char buffer[kPlainBufferSize];
  const std::string_view magnitude = ShortestMagnitude(std::fabs(value), buffer);
  const bool negative = std::signbit(value);
  if (PlainDigits(magnitude, negative) <= kShownDigits) {
    scratch.assign(negative ? "-" : "");
    scratch.append(magnitude);
  } else {
    scratch = GeneralStyle(value, kShownDigits);
  }
}

}  // namespace

std::string_view RenderStoredNumber(std::string_view stored, std::string& scratch) {
  if (IsShownAsStored(stored)) return stored;
  std::optional<double> value = ParseNumber(stored);
  if (!value) return stored;
  RenderValue(*value, scratch);
  return scratch;
}

}  // namespace numfmt
