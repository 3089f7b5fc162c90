// Stored numbers as text: the test for what counts as a number, and the
// re-rendering of a stored number to the shortest text of at most 15
// significant digits. Shared by the cell values and the number formats.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace numfmt {

// Significant digits a cell shows before the general style takes over.
inline constexpr int kShownDigits = 15;

// The value of `text` when it reads completely as a decimal number: optional
// sign, digits with at most one decimal point (digits may be missing on one
// side), optional exponent. No white space, no underscore, no "inf" or "nan".
// Values beyond the double range are no number.
std::optional<double> ParseNumber(std::string_view text);

// Room for the plain form of any double: the smallest subnormal has 324
// decimals, the largest double 309 integer digits.
inline constexpr std::size_t kPlainBufferSize = 400;

// The shortest decimal digits that read back as `magnitude` (0 or more),
// written without exponent into `buffer`: large values get their shortest
// digits padded with zeros (1e23 is a 1 and 23 zeros), never the longer exact
// expansion of the double. Empty for values that are not finite.
std::string_view ShortestMagnitude(double magnitude, char (&buffer)[kPlainBufferSize]);

// The characters of the shortest plain text of `value` (a minus sign, then
// ShortestMagnitude of its magnitude) less its decimal point.
int PlainDigitCount(double value);

// `value` rounded to `digits` significant digits in the style of C's %.*G:
// plain unless the exponent is below -4 or at least `digits`, no trailing
// zeros, exponents as "E", a sign and at least two digits.
std::string GeneralStyle(double value, int digits);

// The text a stored number shows before any number format: its shortest
// plain text (a minus sign, then ShortestMagnitude) when that has at most 15
// digits, else GeneralStyle with 15. A text that is no number comes back
// unchanged. Writes into `scratch` only when the text changes: gives back
// `stored` itself when it is no number or already the text it shows (a plain
// number in its shortest form with at most 15 digits, as nearly every stored
// number is), else a view of `scratch`.
std::string_view RenderStoredNumber(std::string_view stored, std::string& scratch);

}  // namespace numfmt
