/*
 * Puts number rendering into owned results: each function calls into numfmt and copies or splits
 * what comes back, so a caller needs no buffers of its own. Nothing is kept between calls.
 */
#include "reference/number_formats.h"

#include <cmath>

#include "numfmt/calendar.h"
#include "numfmt/date_format.h"
#include "numfmt/number_text.h"

namespace reference {

std::string FormatWithCode(std::string_view text, numfmt::CellKind kind, std::string_view code, bool date1904) {
  std::string out;
  // When the code can't render the text, the text comes back unchanged and whatever Render left in
  // `out` is dropped.
  if (!numfmt::CompiledFormat(code).Render(text, kind, date1904, out)) return std::string(text);
  return out;
}

std::optional<DateTime> SerialToDateTime(double value, bool date1904) {
  constexpr int64_t kNanosPerSecond = 1'000'000'000;
  constexpr int64_t kSecondsPerHour = 3'600;
  constexpr int64_t kSecondsPerMinute = 60;
  constexpr int64_t kMinutesPerHour = 60;
  constexpr int64_t kDaysPerWeek = 7;
  constexpr int64_t kThursday = 4;  // 1970-01-01, day 0 of the instants
  std::optional<numfmt::Instant> instant = numfmt::SerialToInstant(value, date1904, false);
  if (!instant) return std::nullopt;
  const numfmt::CivilDate date = numfmt::CivilFromDays(instant->days);
  const int64_t seconds = instant->nanos / kNanosPerSecond;
  // 49,530 seconds into the day give 13:45:30. The second remainder keeps the weekday in 0..6 for
  // days before 1970: day -5 gives -1, then 6, a Saturday.
  return DateTime{date.year,
                  date.month,
                  date.day,
                  static_cast<int>(seconds / kSecondsPerHour),
                  static_cast<int>(seconds / kSecondsPerMinute % kMinutesPerHour),
                  static_cast<int>(seconds % kSecondsPerMinute),
                  instant->nanos % kNanosPerSecond,
                  static_cast<int>(((instant->days + kThursday) % kDaysPerWeek + kDaysPerWeek) % kDaysPerWeek)};
}

std::string ShortestPlain(double value) {
  char buffer[numfmt::kPlainBufferSize];
  // signbit also catches negative zero, which `value < 0` would miss.
  std::string plain = std::signbit(value) ? "-" : "";
  plain.append(numfmt::ShortestMagnitude(std::fabs(value), buffer));
  return plain;
}

std::string RenderStoredNumber(std::string_view stored) {
  std::string scratch;
  // Copied while `scratch` still lives, since the result may be a view.
  return std::string(numfmt::RenderStoredNumber(stored, scratch));
}

}  // namespace reference
