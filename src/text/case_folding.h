// Unicode letter case, for names the workbook compares without regard to it
// in every script (sheet names): "Přehled" and "PŘEHLED" name the same sheet.
//
// Uses the simple case folding of the Unicode Character Database, one code
// point to one code point, so texts are compared code point by code point
// without changing their lengths. Full foldings are not applied ("ß" is not
// "ss"), nor the Turkic ones (I folds to i, not to dotless ı). The table is
// fixed data; nothing here allocates, depends on the locale, or fails.
// For names the format compares in ASCII only, see ascii.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace text {

// The simple case folding of a code point: the folded (mostly small) form of
// a letter with one, the code point itself otherwise (values that are not
// code points included).
char32_t FoldCase(char32_t code_point);

// Whether two UTF-8 texts are equal once every code point is folded by
// FoldCase. Each text is read as a sequence of code points and stray bytes: a
// byte that does not start a well-formed sequence (overlong forms, surrogates,
// values past U+10FFFF and cut-off sequences included) is one stray byte, and
// reading goes on with the next byte. The texts are equal when the sequences
// are as long and, place by place, hold code points that fold alike or the
// same stray byte; a stray byte never equals a code point.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace text
