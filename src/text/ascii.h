// ASCII character classes and letter case, for the names and numbers the
// workbook format spells in ASCII only (part names, encoding labels, format
// keywords, digits, hexadecimal escapes): every byte beyond ASCII is neither a
// letter nor a digit nor white space and keeps its case. The white-space sets
// of ASCII each have a name here; the Unicode one is in utf8.h. Sheet names, which ignore letter case
// in every script, are compared by case_folding.h. And the exact comparison of
// a text with a short literal, as the sheet reading makes it for every
// element, attribute and cell type. Independent of the C locale.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace text {

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// White space as XML has it: space, tab, carriage return and line feed.
constexpr bool IsXmlWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The web's ASCII white space (around encoding labels): tab, line feed, form
// feed, carriage return and space.
constexpr bool IsAsciiWhiteSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
// The bytes C's isspace takes in the "C" locale, which are the ASCII members
// of Unicode's White_Space: space, tab, line feed, vertical tab, form feed
// and carriage return.
constexpr bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value of a hexadecimal digit (either case), or -1 for any other byte.
constexpr int AsciiHexValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Whether `text` is exactly `literal`, compared byte by byte in place: for
// the short names of the sheet's vocabulary this is a few compares, where a
// general comparison would be a library call.
template <std::size_t N>
constexpr bool EqualsLiteral(std::string_view text, const char (&literal)[N]) {
  if (text.size() != N - 1) return false;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (text[i] != literal[i]) return false;
  }
  return true;
}

}  // namespace text
