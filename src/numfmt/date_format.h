// Date and time sections of number formats: a serial number shown through the
// date and time codes of one section.
//
// Takes a section (compiled once into a DateSection) that the number-format
// step has already found to be a date or time section and checked (the value
// is 0 or more; no number placeholder other than fraction-of-second zero runs
// after the first date or time token), the value and the workbook's date
// system. Appends the finished text to `out` and returns true, or returns
// false when the cell text is to be shown unchanged (a bracket naming an
// unsupported language, a switch other than the three digit substitutions,
// or a value that is not finite, which no cell holds); the caller then
// discards whatever was appended. Every finite serial is rendered, however
// large. Keeps nothing between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "numfmt/format_code.h"

namespace numfmt {

// An instant of a serial: days since 1970-01-01 and nanoseconds into that
// day.
struct Instant {
  int64_t days;
  int64_t nanos;  // 0 <= nanos < one day

  void AddNanos(int64_t delta);
};

// The instant of serial `value` (0 or more) in the 1900 date system (serial
// 0 is 30 December 1899, with no 29 February 1900) or the 1904 one (serial 0
// is 1 January 1904). Serials up to 61, and every serial when
// `keep_subsecond`, keep their time of day to the microsecond; larger ones
// come to a whole second, moving up when more than 500 milliseconds are left
// over. Nothing for values that are negative, not a number, or above about
// 9.2e18, whose day counts no longer fit 64 bits (FormatDateTime renders
// those too).
std::optional<Instant> SerialToInstant(double value, bool date1904, bool keep_subsecond);

// A date or time section compiled once: the steps that can show something,
// with everything that depends on the tokens alone (month or minute, the
// AM/PM text an hour looks ahead to, the language of each name, the Gannen
// flag) decided, so that a cell costs what its text needs. Keeps no view of
// the code. Immutable once made.
class DateSection {
 public:
  DateSection(const FormatCode& code, const FormatSection& section);

  // What the compiled form is made of (date_format.cpp); nothing outside
  // reads it.
  enum class Op : uint8_t;
  // One step: what it shows, its digit count or letter count, flags, and a
  // text of `text_` (literals, AM/PM texts) or an index (languages, the
  // number of steps a skip passes over).
  struct Step {
    Op op;
    uint8_t width = 0;
    uint8_t flags = 0;
    uint8_t start_high = 0;
    uint32_t start_low = 0;
    uint32_t size = 0;

    std::size_t start() const { return (std::size_t{start_high} << 32) | start_low; }
  };

 private:
  friend class DateCompiler;
  friend class DateRenderer;
  friend bool FormatDateTime(const DateSection& section, double value, bool date1904, std::string& out);

  std::vector<Step> steps_;
  std::string text_;
  std::vector<const DateLanguage*> languages_;  // nullptr: none in effect
  bool fraction_of_second_ = false;
  bool renders_ = true;  // false: a language or switch the step cannot render
  DigitSubstitution substitution_ = DigitSubstitution::kNone;
};

// Appends the text of serial `value` (0 or more) under `section` to `out`,
// or returns false when the cell text is to be shown unchanged.
bool FormatDateTime(const DateSection& section, double value, bool date1904, std::string& out);

}  // namespace numfmt
