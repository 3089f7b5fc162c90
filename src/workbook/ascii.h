// ASCII letter case, for the names the workbook format compares without
// regard to it in ASCII only (part names, encoding labels, format keywords).
// Letters beyond ASCII are compared as they are; sheet names, which ignore
// letter case in every script, are compared by case_folding.h. And the exact
// comparison of a text with a short literal, as the sheet reading makes it
// for every element, attribute and cell type.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace workbook {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

}  // namespace workbook
