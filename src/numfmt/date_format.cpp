#include "numfmt/date_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "numfmt/calendar.h"
#include "numfmt/date_languages.h"
#include "numfmt/wide_unsigned.h"
#include "text/ascii.h"
#include "text/decimal.h"

namespace numfmt {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kNanosPerDay = kSecondsPerDay * kNanosPerSecond;
// Serials up to this one take the plain conversion: their time of day is
// rounded to the microsecond and kept.
constexpr int64_t kPlainConversionLimit = 61;
// Added to the day fraction of larger serials before it is cut to whole
// nanoseconds, so that a time stored a hair below a whole second reaches it.
constexpr double kRoundEpsilon = 1e-9;
// Sub-second parts above this many milliseconds move larger serials up to the
// next second; the rest are dropped.
constexpr int64_t kRoundUpMilliseconds = 500;
// The largest serial that takes the 64-bit conversion: its whole days, moved
// to the 1970 epoch, rounded up by at most one day and shifted by the
// calendar's own offsets (at most kCalendarMargin in all), still fit an
// int64_t, so every date of the calendar arithmetic is exact. It is the
// largest double not above INT64_MAX - kCalendarMargin. Larger serials are
// whole numbers (doubles from 2^53 on have no fraction), at midnight, and
// their days are counted in a WideUnsigned (WideDay) instead.
constexpr int64_t kCalendarMargin = 719473;
constexpr double kMaxSerialDays = 9223372036854055936.0;
static_assert(static_cast<int64_t>(kMaxSerialDays) <= INT64_MAX - kCalendarMargin);
static_assert(INT64_MAX - kCalendarMargin - static_cast<int64_t>(kMaxSerialDays) < 1024,
              "doubles near 2^63 are 1024 apart: the next one would not fit");
static_assert(kMaxSerialDays > 9007199254740992.0, "serials beyond it have no fraction (2^53)");
// The first year of a Japanese era, written instead of 1 when Gannen applies.
constexpr std::string_view kGannen = "\xE5\x85\x83";  // U+5143

// An instant as days since 1970-01-01 and nanoseconds into that day.
struct Instant {
  int64_t days;
  int64_t nanos;  // 0 <= nanos < kNanosPerDay

  void AddNanos(int64_t delta) {
    nanos += delta;
    days += nanos / kNanosPerDay;
    nanos %= kNanosPerDay;
  }
};

int64_t EpochDays(bool date1904) { return date1904 ? DaysFromCivil(1904, 1, 1) : DaysFromCivil(1899, 12, 30); }

// The day of a serial above kMaxSerialDays, a whole number, at midnight.
struct WideDay {
  WideUnsigned elapsed_days;  // from the workbook's epoch: the serial itself
  WideCivilDate date;
  std::string year_digits;
};

WideDay MakeWideDay(double value, bool date1904) {
  WideDay day{WideUnsigned::FromWholeDouble(value), {}, {}};
  WideUnsigned from_march_of_year0 = day.elapsed_days;
  from_march_of_year0.Add(static_cast<uint64_t>(EpochDays(date1904) + kDaysFromMarchOfYear0));
  day.date = CivilFromWideDays(from_march_of_year0);
  AppendZeroPadded(day.year_digits, day.date.year, 1);
  return day;
}

// Japanese eras: start instant (days since 1970-01-01 at 00:00 UTC), name and
// symbol. The first is never chosen: an instant belongs to the latest era from
// the second on whose start it is strictly after.
struct JapaneseEra {
  int64_t start_year;
  int start_month;
  int start_day;
  std::string_view name;
  std::string_view symbol;
};

constexpr std::array<JapaneseEra, 5> kJapaneseEras = {{
    {1868, 8, 8, "\xE6\x98\x8E\xE6\xB2\xBB", "M"},   // 明治
    {1912, 6, 30, "\xE5\xA4\xA7\xE6\xAD\xA3", "T"},  // 大正
    {1926, 11, 25, "\xE6\x98\xAD\xE5\x92\x8C", "S"},  // 昭和
    {1989, 1, 8, "\xE5\xB9\xB3\xE6\x88\x90", "H"},   // 平成
    {2019, 4, 1, "\xE4\xBB\xA4\xE5\x92\x8C", "R"},   // 令和
}};

const JapaneseEra* EraOf(const Instant& instant) {
  const JapaneseEra* found = nullptr;
  for (std::size_t i = 1; i < kJapaneseEras.size(); ++i) {
    const JapaneseEra& era = kJapaneseEras[i];
    int64_t start = DaysFromCivil(era.start_year, era.start_month, era.start_day);
    if (instant.days > start || (instant.days == start && instant.nanos > 0)) found = &era;
  }
  return found;
}

bool Contains(const FormatToken& token, char letter) {
  for (char c : token.text) {
    if (text::AsciiLower(c) == letter) return true;
  }
  return false;
}

bool IsCode(const FormatToken& token) { return token.kind == TokenKind::kDateTime; }

// The first UTF-8 character of `text`.
std::string_view FirstCharacter(std::string_view text) {
  if (text.empty()) return text;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.substr(0, std::min(length, text.size()));
}

class Renderer {
 public:
  // `wide`, when given, is the day of the instant (whose days then do not
  // count), for serials too large for the 64-bit conversion.
  Renderer(const FormatSection& section, const Instant& instant, int64_t epoch_days, const WideDay* wide,
           std::string& out)
      : tokens_(section.tokens), instant_(instant), epoch_days_(epoch_days), wide_(wide), out_(out) {
    date_ = wide != nullptr ? CivilDate{0, wide->date.month, wide->date.day} : CivilFromDays(instant.days);
    const int64_t seconds = instant.nanos / kNanosPerSecond;
    hour_ = static_cast<int>(seconds / 3600);
    minute_ = static_cast<int>(seconds / 60 % 60);
    second_ = static_cast<int>(seconds % 60);
  }

  bool Run() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const FormatToken& token = tokens_[i];
      switch (token.kind) {
        case TokenKind::kCurrencyLanguage:
          if (token.has_language && token.language == nullptr) return false;
          out_.append(token.currency);
          if (token.language != nullptr) language_ = token.language;
          break;
        case TokenKind::kDateTime:
          Code(i);
          break;
        case TokenKind::kAmPm:
          AmPm(i);
          break;
        case TokenKind::kElapsedTime:
          Elapsed(token);
          break;
        case TokenKind::kLiteral:
          out_.append(token.text);
          break;
        case TokenKind::kDecimalPoint:
          out_.push_back('.');
          break;
        case TokenKind::kZeroPlaceholder: {
          char milliseconds[8];
          std::snprintf(milliseconds, sizeof milliseconds, "%03d",
                        static_cast<int>(instant_.nanos % kNanosPerSecond / 1000000));
          out_.append(milliseconds, std::min<std::size_t>(token.length, 3));
          break;
        }
        default:
          break;
      }
    }
    return true;
  }

 private:
  const DateLanguage& Names() const { return language_ != nullptr ? *language_ : EnglishDateLanguage(); }

  // Whether a date or time code after token `index` contains `letter`.
  bool LaterCodeContains(std::size_t index, char letter) const {
    for (std::size_t j = index + 1; j < tokens_.size(); ++j) {
      if (IsCode(tokens_[j]) && Contains(tokens_[j], letter)) return true;
    }
    return false;
  }

  // m and mm show minutes after an hour, a second or an elapsed time, and
  // before a second; months everywhere else.
  bool IsMinute(std::size_t index) const {
    for (std::size_t j = index; j-- > 0;) {
      const FormatToken& before = tokens_[j];
      if (!IsDateTimeToken(before.kind)) continue;
      if (before.kind == TokenKind::kElapsedTime) return true;
      if (IsCode(before) && (Contains(before, 'h') || Contains(before, 's'))) return true;
      break;
    }
    for (std::size_t j = index + 1; j < tokens_.size(); ++j) {
      const FormatToken& after = tokens_[j];
      if (after.kind != TokenKind::kDateTime && after.kind != TokenKind::kAmPm) continue;
      return IsCode(after) && Contains(after, 's');
    }
    return false;
  }

  std::string_view AmPmText(const FormatToken& marker) const {
    return language_ != nullptr ? language_->am_pm : std::string_view(marker.text);
  }

  static std::string_view Half(std::string_view text, bool second_half) {
    std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return second_half ? std::string_view() : text;
    return second_half ? text.substr(slash + 1) : text.substr(0, slash);
  }

  void Code(std::size_t index) {
    const FormatToken& token = tokens_[index];
    const char letter = text::AsciiLower(token.text.empty() ? ' ' : token.text[0]);
    const std::size_t n = token.length;
    const DateLanguage& names = Names();
    switch (letter) {
      case 'y': {
        if (wide_ != nullptr) {
          const std::string_view year = wide_->year_digits;
          out_.append(n >= 3 ? year : year.substr(2));
        } else if (n >= 3) {
          text::AppendZeroPadded(out_, date_.year, 1);
        } else {
          std::string year = std::to_string(date_.year);
          out_.append(year.size() > 2 ? year.substr(2) : year);
        }
        break;
      }
      case 'm':
        if (n <= 2) {
          text::AppendZeroPadded(out_, IsMinute(index) ? minute_ : date_.month, static_cast<int>(n));
        } else if (n == 3) {
          out_.append(names.month_abbreviations[static_cast<std::size_t>(date_.month - 1)]);
        } else if (n == 5) {
          out_.append(names.month_letters[static_cast<std::size_t>(date_.month - 1)]);
        } else {
          out_.append(names.month_names[static_cast<std::size_t>(date_.month - 1)]);
        }
        break;
      case 'd':
        if (n <= 2) text::AppendZeroPadded(out_, date_.day, static_cast<int>(n));
        else Weekday(n >= 4);
        break;
      case 'a':
        if (n >= 3) Weekday(n >= 4);
        break;
      case 'h':
        Hour(index);
        break;
      case 's':
        text::AppendZeroPadded(out_, second_, n >= 2 ? 2 : 1);
        break;
      case 'g':
        Era(n);
        break;
      case 'e':
        EraYear(n);
        break;
      default:
        break;
    }
  }

  void Weekday(bool full) {
    const int64_t weekday =
        wide_ != nullptr ? wide_->date.weekday : ((instant_.days + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
    const DateLanguage& names = Names();
    const DateLanguage& source =
        (full ? names.weekday_names : names.weekday_abbreviations).size() == 7 ? names : EnglishDateLanguage();
    out_.append((full ? source.weekday_names : source.weekday_abbreviations)[static_cast<std::size_t>(weekday)]);
  }

  void Hour(std::size_t index) {
    int hour = hour_;
    // Look ahead for an AM/PM marker, up to the next code with an h.
    for (std::size_t j = index + 1; j < tokens_.size(); ++j) {
      const FormatToken& next = tokens_[j];
      if (next.kind == TokenKind::kAmPm) {
        half_ = Half(AmPmText(next), hour_ >= 12);
        if (hour > 12) hour -= 12;
        break;
      }
      if (IsCode(next) && Contains(next, 'h')) break;
    }
    if (half_) {
      if (hour == 0) hour = 12;
      else if (hour > 12 && !LaterCodeContains(index, 'h')) hour -= 12;
    }
    text::AppendZeroPadded(out_, hour, tokens_[index].length >= 2 ? 2 : 1);
  }

  void AmPm(std::size_t index) {
    if (!half_) {
      bool second_half = LaterCodeContains(index, 'h') && hour_ >= 12;
      half_ = Half(AmPmText(tokens_[index]), second_half);
    }
    out_.append(*half_);
  }

  // Hours, minutes or seconds from the workbook's epoch to the instant,
  // rounded to the nearest whole one with halves to the even neighbour.
  // Counted from the whole days and the nanoseconds of the day, so exact at
  // any size: in 64 bits while the count fits, wide beyond (seconds from
  // about 1e14 days on, when the double still has a fraction).
  void Elapsed(const FormatToken& token) {
    if (Contains(token, 'h'))
      AppendElapsed<24>();
    else if (Contains(token, 'm'))
      AppendElapsed<24 * 60>();
    else if (Contains(token, 's'))
      AppendElapsed<kSecondsPerDay>();
  }

  template <int64_t kPerDay>
  void AppendElapsed() {
    constexpr int64_t kUnit = kNanosPerDay / kPerDay;
    const int64_t within_day = instant_.nanos / kUnit;
    const int64_t rest = instant_.nanos % kUnit;
    const int64_t days = instant_.days - epoch_days_;
    if (wide_ == nullptr && days <= (INT64_MAX - kPerDay) / kPerDay) {
      int64_t count = days * kPerDay + within_day;
      if (rest * 2 > kUnit || (rest * 2 == kUnit && count % 2 != 0)) ++count;
      text::AppendZeroPadded(out_, count, 1);
      return;
    }
    WideUnsigned count = wide_ != nullptr ? wide_->elapsed_days : WideUnsigned(static_cast<uint64_t>(days));
    count.Multiply(static_cast<uint32_t>(kPerDay));
    count.Add(static_cast<uint64_t>(within_day));
    if (rest * 2 > kUnit || (rest * 2 == kUnit && count.IsOdd())) count.Add(1);
    AppendZeroPadded(out_, count, 1);
  }

  // Instants of wide days lie after the start of every era.
  const JapaneseEra* CurrentEra() const { return wide_ != nullptr ? &kJapaneseEras.back() : EraOf(instant_); }

  void Era(std::size_t n) {
    gannen_ = n >= 2 && language_ != nullptr && language_->gannen;
    const JapaneseEra* era = CurrentEra();
    if (era == nullptr) return;
    if (n == 1) out_.append(era->symbol);
    else if (n == 2) out_.append(FirstCharacter(era->name));
    else out_.append(era->name);
  }

  void EraYear(std::size_t n) {
    const JapaneseEra* era = CurrentEra();
    if (era == nullptr) {
      text::AppendZeroPadded(out_, date_.year, 1);
      return;
    }
    if (n >= 3) return;
    if (wide_ != nullptr) {
      // Never the era's first year: with Gannen, e writes nothing and ee
      // the year.
      WideUnsigned year = wide_->date.year;
      year.Subtract(static_cast<uint64_t>(era->start_year - 1));
      if (!gannen_ || n == 2) AppendZeroPadded(out_, year, static_cast<int>(n));
      return;
    }
    const int64_t year = date_.year - era->start_year + 1;
    if (gannen_) {
      if (year == 1) out_.append(kGannen);
      else if (n == 2) text::AppendZeroPadded(out_, year, 2);
      return;
    }
    text::AppendZeroPadded(out_, year, static_cast<int>(n));
  }

  const std::vector<FormatToken>& tokens_;
  Instant instant_;
  int64_t epoch_days_;
  const WideDay* wide_;
  std::string& out_;
  CivilDate date_;
  int hour_ = 0;
  int minute_ = 0;
  int second_ = 0;
  const DateLanguage* language_ = nullptr;
  std::optional<std::string_view> half_;
  bool gannen_ = false;
};

bool HasFractionOfSecond(const FormatSection& section) {
  for (const FormatToken& token : section.tokens) {
    if (token.kind == TokenKind::kZeroPlaceholder) return true;
  }
  return false;
}

// The instant of serial `value` (0 or more). The sub-second part is rounded
// to the microsecond and kept for serials up to 61 and whenever
// `keep_subsecond` asks for it; larger serials are otherwise nudged by
// kRoundEpsilon, cut to whole nanoseconds and brought to a whole second.
std::optional<Instant> ToInstant(double value, bool date1904, bool keep_subsecond) {
  if (!(value >= 0) || value > kMaxSerialDays) return std::nullopt;
  const double whole = std::floor(value);
  const double fraction = value - whole;
  const auto days = static_cast<int64_t>(whole);
  Instant instant{EpochDays(date1904) + days, 0};
  if (days <= kPlainConversionLimit || keep_subsecond) {
    instant.AddNanos(std::llround(fraction * kSecondsPerDay * 1e6) * 1000);
    return instant;
  }
  instant.AddNanos(static_cast<int64_t>((fraction + kRoundEpsilon) * static_cast<double>(kNanosPerDay)));
  const int64_t subsecond = instant.nanos % kNanosPerSecond;
  if (subsecond / 1000000 > kRoundUpMilliseconds) {
    instant.AddNanos(kNanosPerSecond - subsecond);
  } else {
    instant.nanos -= subsecond;
  }
  return instant;
}

}  // namespace

std::optional<DateTime> SerialToDateTime(double value, bool date1904) {
  std::optional<Instant> instant = ToInstant(value, date1904, false);
  if (!instant) return std::nullopt;
  const CivilDate date = CivilFromDays(instant->days);
  const int64_t seconds = instant->nanos / kNanosPerSecond;
  return DateTime{date.year,
                  date.month,
                  date.day,
                  static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60),
                  instant->nanos % kNanosPerSecond,
                  static_cast<int>(((instant->days + 4) % 7 + 7) % 7)};
}

bool FormatDateTime(const FormatSection& section, double value, bool date1904, std::string& out) {
  std::optional<Instant> instant;
  std::unique_ptr<const WideDay> wide;  // on the heap: the common path stays lean
  if (value > kMaxSerialDays) {
    // The only bound is the double's: a cell's value is always finite (texts
    // beyond the double range, "inf" and "nan" are no number), so only a
    // direct caller can pass infinity, which has no date.
    if (!std::isfinite(value)) return false;
    wide = std::make_unique<const WideDay>(MakeWideDay(value, date1904));
    instant = Instant{0, 0};
  } else {
    const bool fraction_of_second = HasFractionOfSecond(section);
    instant = ToInstant(value, date1904, fraction_of_second);
    if (!instant) return false;
    if (!fraction_of_second) {
      // Shown to the second: half a second or more counts as the next one.
      const int64_t subsecond = instant->nanos % kNanosPerSecond;
      if (subsecond >= kNanosPerSecond / 2) {
        instant->AddNanos(kNanosPerSecond - subsecond);
      } else {
        instant->nanos -= subsecond;
      }
    }
  }
  const DigitSubstitution substitution = SectionDigitSubstitution(section);
  if (substitution == DigitSubstitution::kUnsupported) return false;
  const std::size_t start = out.size();
  Renderer renderer(section, *instant, EpochDays(date1904), wide.get(), out);
  if (!renderer.Run()) return false;
  SubstituteDigits(substitution, out, start);
  return true;
}

}  // namespace numfmt
