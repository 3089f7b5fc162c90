// Number-format helpers that only tests and fuzz targets call: a whole
// rendering from a code's text, a serial's date and time, and the plain text
// of a double.
//
// FormatWithCode compiles the code anew for every call (the tool compiles each
// code once, workbook/number_formats.h); SerialToDateTime gives the date and
// time the date formats render from; ShortestPlain and RenderStoredNumber
// give owned texts where the tool writes into buffers. None of them fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numfmt/number_format.h"

namespace reference {

// Renders `text` under the format code `code`, without any style lookup.
std::string FormatWithCode(std::string_view text, numfmt::CellKind kind, std::string_view code, bool date1904);

// A serial number as a date and time of the proleptic Gregorian calendar, in
// UTC.
struct DateTime {
  int64_t year;
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..59
  int64_t nanosecond;
  int weekday;  // 0 is Sunday
};

// The date and time of serial `value` (see numfmt::SerialToInstant, which
// keeps the time of day to the microsecond for serials up to 61 only).
// Nothing for values that are negative, not a number, or above about 9.2e18.
std::optional<DateTime> SerialToDateTime(double value, bool date1904);

// The shortest decimal text that reads back as `value`, without exponent,
// with a minus sign for negative values.
std::string ShortestPlain(double value);

// numfmt::RenderStoredNumber into a text of its own.
std::string RenderStoredNumber(std::string_view stored);

}  // namespace reference
