// Date and time sections of number formats: a serial number shown through the
// date and time codes of one section.
//
// Takes a section that the number-format step has already found to be a date
// or time section and checked (the value is 0 or more; no number placeholder
// other than fraction-of-second zero runs after the first date or time
// token), the value and the workbook's date system. Appends the finished text
// to `out` and returns true, or returns false when the cell text is to be
// shown unchanged (a bracket naming an unsupported language, a switch other
// than the three digit substitutions); the caller then discards whatever was
// appended. Keeps nothing between calls.
#pragma once

#include <string>

#include "workbook/format_code.h"

namespace workbook {

bool FormatDateTime(const FormatSection& section, double value, bool date1904, std::string& out);

}  // namespace workbook
