// ASCII letter case, for the names the workbook format compares without
// regard to it in ASCII only (part names, encoding labels, format keywords).
// Letters beyond ASCII are compared as they are; sheet names, which ignore
// letter case in every script, are compared by case_folding.h.
#pragma once

#include <algorithm>
#include <string_view>

namespace workbook {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace workbook
