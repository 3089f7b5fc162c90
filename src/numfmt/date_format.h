// Date and time sections of number formats: a serial number shown through the
// date and time codes of one section.
//
// Takes a section that the number-format step has already found to be a date
// or time section and checked (the value is 0 or more; no number placeholder
// other than fraction-of-second zero runs after the first date or time
// token), the value and the workbook's date system. Appends the finished text
// to `out` and returns true, or returns false when the cell text is to be
// shown unchanged (a bracket naming an unsupported language, a switch other
// than the three digit substitutions, or a value that is not finite, which
// no cell holds); the caller then discards whatever was appended. Every
// finite serial is rendered, however large. Keeps nothing between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "numfmt/format_code.h"

namespace numfmt {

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

// The date and time of serial `value` (0 or more) in the 1900 date system
// (serial 0 is 30 December 1899, with no 29 February 1900) or the 1904 one
// (serial 0 is 1 January 1904). Serials up to 61 keep their time of day to
// the microsecond; larger ones come to a whole second, moving up when more
// than 500 milliseconds are left over. Nothing for values that are negative,
// not a number, or above about 9.2e18, whose day counts no longer fit the
// 64-bit arithmetic behind DateTime (FormatDateTime renders those too).
std::optional<DateTime> SerialToDateTime(double value, bool date1904);

bool FormatDateTime(const FormatSection& section, double value, bool date1904, std::string& out);

}  // namespace numfmt
