#include "numfmt/date_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "numfmt/calendar.h"
#include "numfmt/date_languages.h"
#include "numfmt/wide_unsigned.h"
#include "text/ascii.h"
#include "text/decimal.h"
#include "text/utf8.h"

namespace numfmt {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kNanosPerSecond = 1'000'000'000;
constexpr int64_t kNanosPerMillisecond = 1'000'000;
constexpr int64_t kSecondsPerHour = 3'600;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kMinutesPerHour = 60;
constexpr int64_t kMinutesPerDay = 1'440;
constexpr int64_t kHoursPerDay = 24;
// A zero run after the seconds shows at most this many digits of the
// milliseconds.
constexpr std::size_t kMillisecondDigits = 3;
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
constexpr int64_t kCalendarMargin = 719'473;
constexpr double kMaxSerialDays = 9'223'372'036'854'055'936.0;
static_assert(static_cast<int64_t>(kMaxSerialDays) <= INT64_MAX - kCalendarMargin);
static_assert(INT64_MAX - kCalendarMargin - static_cast<int64_t>(kMaxSerialDays) < 1024,
              "doubles near 2^63 are 1024 apart: the next one would not fit");
static_assert(kMaxSerialDays > 9'007'199'254'740'992.0, "serials beyond it have no fraction (2^53)");
// The first year of a Japanese era, written instead of 1 when Gannen applies.
constexpr std::string_view kGannen = "\xE5\x85\x83";  // U+5143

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
    {1868, 8, 8, "\xE6\x98\x8E\xE6\xB2\xBB", "M"},    // 明治
    {1912, 6, 30, "\xE5\xA4\xA7\xE6\xAD\xA3", "T"},   // 大正
    {1926, 11, 25, "\xE6\x98\xAD\xE5\x92\x8C", "S"},  // 昭和
    {1989, 1, 8, "\xE5\xB9\xB3\xE6\x88\x90", "H"},    // 平成
    {2019, 4, 1, "\xE4\xBB\xA4\xE5\x92\x8C", "R"},    // 令和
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

// The first UTF-8 character of `text`.
std::string_view FirstCharacter(std::string_view text) {
  if (text.empty()) return text;
  return text.substr(0, text::DecodeUtf8At(text, 0).length);
}

std::string_view Half(std::string_view text, bool second_half) {
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return second_half ? std::string_view() : text;
  return second_half ? text.substr(slash + 1) : text.substr(0, slash);
}

}  // namespace

void Instant::AddNanos(int64_t delta) {
  nanos += delta;
  days += nanos / kNanosPerDay;
  nanos %= kNanosPerDay;
}

// What a step shows.
enum class DateSection::Op : uint8_t {
  kText,                 // text_[start, start + size)
  kYearShort,            // y, yy
  kYearFull,             // yyy and longer
  kMonth,                // m, mm that are month codes (width digits at least)
  kMinute,               // m, mm that are minutes
  kMonthAbbreviation,    // mmm, in languages_[start]
  kMonthLetter,          // mmmmm
  kMonthName,            // mmmm, six m or more
  kDay,                  // d, dd
  kWeekdayAbbreviation,  // ddd, aaa
  kWeekdayName,          // dddd, aaaa and longer
  kHour,                 // h, hh; text_[start, start + size): the AM/PM text it looks ahead to
  kSecond,               // s, ss
  kAmPm,                 // an AM/PM marker; text_[start, start + size): its AM/PM text
  kElapsed,              // an elapsed-time count; start: units per day
  kMilliseconds,         // a zero run after the seconds: width digits
  kEraSymbol,            // g
  kEraInitial,           // gg
  kEraName,              // ggg and longer
  kEraYear,              // e, ee (and the longer e runs, which show only without an era)
  kSkipWithoutEra,       // the next `size` steps show nothing without an era
  kSkipInLaterEraYear,   // the next `size` steps show nothing in an era's second year or later
};

namespace {

using Op = DateSection::Op;

// Step flags.
constexpr uint8_t kLaterHour = 1;    // a later date or time code contains h
constexpr uint8_t kFindsAmPm = 2;    // an hour that finds an AM/PM marker ahead
constexpr uint8_t kGannenYear = 4;   // an era year under the Gannen flag
constexpr uint8_t kLongEraYear = 8;  // an e run of three or more letters

bool Contains(std::string_view code, char letter) {
  for (char c : code) {
    if (text::AsciiLower(c) == letter) return true;
  }
  return false;
}

}  // namespace

// Compiles the tokens of one section into steps, deciding once what the
// renderer would otherwise look up around each token for every cell.
class DateCompiler {
 public:
  DateCompiler(const FormatCode& code, const FormatSection& section, DateSection& out)
      : code_(code), tokens_(section.tokens), out_(out) {
    out_.languages_.push_back(nullptr);
    for (std::size_t i = tokens_.size(); i-- > 0;) {
      if (IsCode(i) && Contains(Text(i), 'h')) {
        last_hour_ = i;
        break;
      }
    }
  }

  void Run() {
    for (std::size_t i = 0; i < tokens_.size() && out_.renders_; ++i) {
      const FormatToken& token = tokens_[i];
      switch (token.kind) {
        case TokenKind::kCurrencyLanguage:
          Currency(i);
          break;
        case TokenKind::kDateTime:
          Code(i);
          break;
        case TokenKind::kAmPm:
          AddText(Op::kAmPm, AmPmText(i), i < last_hour_ ? kLaterHour : 0);
          break;
        case TokenKind::kElapsedTime:
          Elapsed(i);
          break;
        case TokenKind::kLiteral:
          Literal(Text(i));
          break;
        case TokenKind::kDecimalPoint:
          Literal(".");
          break;
        case TokenKind::kZeroPlaceholder:
          Add({Op::kMilliseconds, static_cast<uint8_t>(std::min(token.length(), kMillisecondDigits))});
          break;
        default:
          break;
      }
      if (IsDateTimeToken(token.kind)) {
        after_hour_or_second_ =
            token.kind == TokenKind::kElapsedTime || (IsCode(i) && (Contains(Text(i), 'h') || Contains(Text(i), 's')));
      }
    }
    out_.text_.shrink_to_fit();
    out_.steps_.shrink_to_fit();
  }

 private:
  using Step = DateSection::Step;

  std::string_view Text(std::size_t i) const { return code_.Text(tokens_[i]); }
  bool IsCode(std::size_t i) const { return tokens_[i].kind == TokenKind::kDateTime; }

  void Add(Step step) {
    out_.steps_.push_back(step);
    group_open_ = false;
  }

  // A step showing `text`, which is kept in the section's text.
  void AddText(Op op, std::string_view text, uint8_t flags = 0) {
    Step step{op, 0, flags};
    SetSpan(step, out_.text_.size(), text.size());
    out_.text_.append(text);
    Add(step);
  }

  static void SetSpan(Step& step, std::size_t start, std::size_t size) {
    step.start_high = static_cast<uint8_t>(start >> 32);
    step.start_low = static_cast<uint32_t>(start);
    step.size = static_cast<uint32_t>(size);
  }

  // Literals in a row are one step (of at most 4 GiB).
  void Literal(std::string_view text) {
    if (text.empty()) return;
    std::vector<Step>& steps = out_.steps_;
    if (!steps.empty() && steps.back().op == Op::kText &&
        steps.back().start() + steps.back().size == out_.text_.size() &&
        text.size() <= UINT32_MAX - steps.back().size) {
      steps.back().size += static_cast<uint32_t>(text.size());
      out_.text_.append(text);
      return;
    }
    AddText(Op::kText, text.substr(0, UINT32_MAX));
    if (text.size() > UINT32_MAX) Literal(text.substr(UINT32_MAX));
  }

  // A step that shows nothing in some cases: steps in a row that show
  // nothing in the same case share one skip before them.
  void AddSkippable(Op skip, Step step) {
    std::vector<Step>& steps = out_.steps_;
    if (group_open_ && steps[group_].op == skip && steps[group_].size < UINT32_MAX) {
      ++steps[group_].size;
    } else {
      steps.push_back(Step{skip, 0, 0, 0, 0, 1});
      group_ = steps.size() - 1;
    }
    steps.push_back(step);
    group_open_ = true;
  }

  // The index in languages_ of the language in effect.
  uint32_t Language() {
    if (out_.languages_.back() != language_) out_.languages_.push_back(language_);
    return static_cast<uint32_t>(out_.languages_.size() - 1);
  }

  void AddNamed(Op op) {
    Step step{op};
    step.start_low = Language();
    Add(step);
  }

  std::string_view AmPmText(std::size_t marker) const { return language_ != nullptr ? language_->am_pm : Text(marker); }

  void Currency(std::size_t i) {
    const std::string_view bracket = Text(i);
    const std::string_view language_code = BracketLanguageCode(bracket);
    const DateLanguage* language = language_code.empty() ? nullptr : FindBracketLanguage(language_code);
    if (!language_code.empty() && language == nullptr) {
      out_.renders_ = false;
      return;
    }
    Literal(BracketCurrency(bracket));
    if (language != nullptr) language_ = language;
  }

  // m and mm show minutes after an hour, a second or an elapsed time, and
  // before a second; months everywhere else. The scan ahead stops at the
  // next date or time code, so all of them together cross the section once.
  bool IsMinute(std::size_t index) const {
    if (after_hour_or_second_) return true;
    for (std::size_t j = index + 1; j < tokens_.size(); ++j) {
      const TokenKind kind = tokens_[j].kind;
      if (kind != TokenKind::kDateTime && kind != TokenKind::kAmPm) continue;
      return IsCode(j) && Contains(Text(j), 's');
    }
    return false;
  }

  void Code(std::size_t index) {
    const std::string_view code = Text(index);
    const char letter = text::AsciiLower(code.empty() ? ' ' : code[0]);
    const std::size_t n = tokens_[index].length();
    const auto width = static_cast<uint8_t>(std::min<std::size_t>(n, 2));
    switch (letter) {
      case 'y':
        Add({n >= 3 ? Op::kYearFull : Op::kYearShort});
        break;
      case 'm':
        if (n <= 2)
          Add({IsMinute(index) ? Op::kMinute : Op::kMonth, width});
        else
          AddNamed(n == 3 ? Op::kMonthAbbreviation : n == 5 ? Op::kMonthLetter : Op::kMonthName);
        break;
      case 'd':
        if (n <= 2)
          Add({Op::kDay, width});
        else
          AddNamed(n >= 4 ? Op::kWeekdayName : Op::kWeekdayAbbreviation);
        break;
      case 'a':
        if (n >= 3) AddNamed(n >= 4 ? Op::kWeekdayName : Op::kWeekdayAbbreviation);
        break;
      case 'h':
        Hour(index, width);
        break;
      case 's':
        Add({Op::kSecond, width});
        break;
      case 'g':
        gannen_ = n >= 2 && language_ != nullptr && language_->gannen;
        AddSkippable(Op::kSkipWithoutEra, {n == 1 ? Op::kEraSymbol : n == 2 ? Op::kEraInitial : Op::kEraName});
        break;
      case 'e':
        EraYear(width, n >= 3);
        break;
      default:
        break;
    }
  }

  // Looks ahead for an AM/PM marker, up to the next code with an h; the
  // scans of all hours together cross the section once.
  void Hour(std::size_t index, uint8_t width) {
    uint8_t flags = index < last_hour_ ? kLaterHour : 0;
    for (std::size_t j = index + 1; j < tokens_.size(); ++j) {
      if (tokens_[j].kind == TokenKind::kAmPm) {
        AddText(Op::kHour, AmPmText(j), flags | kFindsAmPm);
        out_.steps_.back().width = width;
        return;
      }
      if (IsCode(j) && Contains(Text(j), 'h')) break;
    }
    Add({Op::kHour, width, flags});
  }

  // e and ee show a year always; longer e runs, and e under the Gannen flag,
  // show nothing in an era's later years.
  void EraYear(uint8_t width, bool long_run) {
    const Step step{Op::kEraYear, width,
                    static_cast<uint8_t>((gannen_ ? kGannenYear : 0) | (long_run ? kLongEraYear : 0))};
    if (long_run || (gannen_ && width == 1)) {
      AddSkippable(Op::kSkipInLaterEraYear, step);
    } else {
      Add(step);
    }
  }

  void Elapsed(std::size_t index) {
    const std::string_view code = Text(index);
    int64_t per_day = 0;
    if (Contains(code, 'h'))
      per_day = kHoursPerDay;
    else if (Contains(code, 'm'))
      per_day = kMinutesPerDay;
    else if (Contains(code, 's'))
      per_day = kSecondsPerDay;
    if (per_day == 0) return;
    Step step{Op::kElapsed};
    step.start_low = static_cast<uint32_t>(per_day);
    Add(step);
  }

  const FormatCode& code_;
  const std::deque<FormatToken>& tokens_;
  DateSection& out_;
  std::size_t last_hour_ = 0;  // the last code that contains h (0 when none: no code is before it)
  const DateLanguage* language_ = nullptr;
  bool gannen_ = false;
  bool after_hour_or_second_ = false;  // the date or time token before is an hour, a second or elapsed
  bool group_open_ = false;            // the last step belongs to the skip at group_
  std::size_t group_ = 0;
};

DateSection::DateSection(const FormatCode& code, const FormatSection& section) {
  substitution_ = SectionDigitSubstitution(code, section);
  if (substitution_ == DigitSubstitution::kUnsupported) {
    renders_ = false;
    return;
  }
  for (const FormatToken& token : section.tokens) {
    if (token.kind == TokenKind::kZeroPlaceholder) fraction_of_second_ = true;
  }
  DateCompiler(code, section, *this).Run();
}

// Walks the steps of a section for one instant.
class DateRenderer {
 public:
  // `wide`, when given, is the day of the instant (whose days then do not
  // count), for serials too large for the 64-bit conversion.
  DateRenderer(const DateSection& section, const Instant& instant, int64_t epoch_days, const WideDay* wide,
               std::string& out)
      : section_(section), instant_(instant), epoch_days_(epoch_days), wide_(wide), out_(out) {
    date_ = wide != nullptr ? CivilDate{0, wide->date.month, wide->date.day} : CivilFromDays(instant.days);
    const int64_t seconds = instant.nanos / kNanosPerSecond;
    hour_ = static_cast<int>(seconds / kSecondsPerHour);
    minute_ = static_cast<int>(seconds / kSecondsPerMinute % kMinutesPerHour);
    second_ = static_cast<int>(seconds % kSecondsPerMinute);
  }

  void Run() {
    const std::vector<DateSection::Step>& steps = section_.steps_;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const DateSection::Step& step = steps[i];
      if (step.op == Op::kSkipWithoutEra || step.op == Op::kSkipInLaterEraYear) {
        if (Skips(step.op)) i += step.size;
        continue;
      }
      Show(step);
    }
  }

 private:
  using Step = DateSection::Step;

  std::string_view Text(const Step& step) const {
    return std::string_view(section_.text_).substr(step.start(), step.size);
  }

  const DateLanguage& Names(const Step& step) const {
    const DateLanguage* language = section_.languages_[step.start_low];
    return language != nullptr ? *language : EnglishDateLanguage();
  }

  std::size_t Month() const { return static_cast<std::size_t>(date_.month - 1); }

  void Show(const Step& step) {
    switch (step.op) {
      case Op::kText:
        out_.append(Text(step));
        break;
      case Op::kYearShort:
      case Op::kYearFull:
        Year(step.op == Op::kYearFull);
        break;
      case Op::kMonth:
      case Op::kMinute:
        text::AppendZeroPadded(out_, step.op == Op::kMinute ? minute_ : date_.month, step.width);
        break;
      case Op::kMonthAbbreviation:
        out_.append(Names(step).month_abbreviations[Month()]);
        break;
      case Op::kMonthLetter:
        out_.append(Names(step).month_letters[Month()]);
        break;
      case Op::kMonthName:
        out_.append(Names(step).month_names[Month()]);
        break;
      case Op::kDay:
        text::AppendZeroPadded(out_, date_.day, step.width);
        break;
      case Op::kWeekdayAbbreviation:
      case Op::kWeekdayName:
        Weekday(Names(step), step.op == Op::kWeekdayName);
        break;
      case Op::kHour:
        Hour(step);
        break;
      case Op::kSecond:
        text::AppendZeroPadded(out_, second_, step.width);
        break;
      case Op::kAmPm:
        if (!half_) half_ = Half(Text(step), (step.flags & kLaterHour) != 0 && hour_ >= 12);
        out_.append(*half_);
        break;
      case Op::kElapsed:
        Elapsed(step.start_low);
        break;
      case Op::kMilliseconds: {
        const std::size_t at = out_.size();
        text::AppendZeroPadded(out_, instant_.nanos % kNanosPerSecond / kNanosPerMillisecond,
                               static_cast<int>(kMillisecondDigits));
        out_.resize(at + step.width);
        break;
      }
      default:
        Era(step);
        break;
    }
  }

  void Year(bool full) {
    if (wide_ != nullptr) {
      const std::string_view year = wide_->year_digits;
      out_.append(full ? year : year.substr(2));
    } else if (full) {
      text::AppendZeroPadded(out_, date_.year, 1);
    } else {
      std::string year = std::to_string(date_.year);
      out_.append(year.size() > 2 ? year.substr(2) : year);
    }
  }

  void Weekday(const DateLanguage& names, bool full) {
    const int64_t weekday =
        wide_ != nullptr ? wide_->date.weekday : ((instant_.days + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
    const DateLanguage& source =
        (full ? names.weekday_names : names.weekday_abbreviations).size() == 7 ? names : EnglishDateLanguage();
    out_.append((full ? source.weekday_names : source.weekday_abbreviations)[static_cast<std::size_t>(weekday)]);
  }

  void Hour(const Step& step) {
    int hour = hour_;
    if ((step.flags & kFindsAmPm) != 0) {
      half_ = Half(Text(step), hour_ >= 12);
      if (hour > 12) hour -= 12;
    }
    if (half_) {
      if (hour == 0)
        hour = 12;
      else if (hour > 12 && (step.flags & kLaterHour) == 0)
        hour -= 12;
    }
    text::AppendZeroPadded(out_, hour, step.width);
  }

  // Hours, minutes or seconds from the workbook's epoch to the instant,
  // rounded to the nearest whole one with halves to the even neighbour.
  // Counted from the whole days and the nanoseconds of the day, so exact at
  // any size: in 64 bits while the count fits, wide beyond (seconds from
  // about 1e14 days on, when the double still has a fraction).
  void Elapsed(int64_t per_day) {
    const int64_t unit = kNanosPerDay / per_day;
    const int64_t within_day = instant_.nanos / unit;
    const int64_t rest = instant_.nanos % unit;
    const int64_t days = instant_.days - epoch_days_;
    if (wide_ == nullptr && days <= (INT64_MAX - per_day) / per_day) {
      int64_t count = days * per_day + within_day;
      if (rest * 2 > unit || (rest * 2 == unit && count % 2 != 0)) ++count;
      text::AppendZeroPadded(out_, count, 1);
      return;
    }
    WideUnsigned count = wide_ != nullptr ? wide_->elapsed_days : WideUnsigned(static_cast<uint64_t>(days));
    count.Multiply(static_cast<uint32_t>(per_day));
    count.Add(static_cast<uint64_t>(within_day));
    if (rest * 2 > unit || (rest * 2 == unit && count.IsOdd())) count.Add(1);
    AppendZeroPadded(out_, count, 1);
  }

  // Instants of wide days lie after the start of every era.
  const JapaneseEra* CurrentEra() {
    if (!era_known_) {
      era_ = wide_ != nullptr ? &kJapaneseEras.back() : EraOf(instant_);
      era_known_ = true;
    }
    return era_;
  }

  // Whether the steps after a skip show nothing for this instant.
  bool Skips(Op skip) {
    const JapaneseEra* era = CurrentEra();
    if (skip == Op::kSkipWithoutEra) return era == nullptr;
    return era != nullptr && (wide_ != nullptr || date_.year - era->start_year + 1 != 1);
  }

  void Era(const Step& step) {
    const JapaneseEra* era = CurrentEra();
    if (step.op != Op::kEraYear) {
      if (era == nullptr) return;
      if (step.op == Op::kEraSymbol)
        out_.append(era->symbol);
      else if (step.op == Op::kEraInitial)
        out_.append(FirstCharacter(era->name));
      else
        out_.append(era->name);
      return;
    }
    if (era == nullptr) {
      text::AppendZeroPadded(out_, date_.year, 1);
      return;
    }
    if ((step.flags & kLongEraYear) != 0) return;
    const bool gannen = (step.flags & kGannenYear) != 0;
    if (wide_ != nullptr) {
      // Never the era's first year: with Gannen, e writes nothing and ee
      // the year.
      WideUnsigned year = wide_->date.year;
      year.Subtract(static_cast<uint64_t>(era->start_year - 1));
      if (!gannen || step.width == 2) AppendZeroPadded(out_, year, step.width);
      return;
    }
    const int64_t year = date_.year - era->start_year + 1;
    if (gannen) {
      if (year == 1)
        out_.append(kGannen);
      else if (step.width == 2)
        text::AppendZeroPadded(out_, year, 2);
      return;
    }
    text::AppendZeroPadded(out_, year, step.width);
  }

  const DateSection& section_;
  Instant instant_;
  int64_t epoch_days_;
  const WideDay* wide_;
  std::string& out_;
  CivilDate date_;
  int hour_ = 0;
  int minute_ = 0;
  int second_ = 0;
  std::optional<std::string_view> half_;
  const JapaneseEra* era_ = nullptr;
  bool era_known_ = false;
};

std::optional<Instant> SerialToInstant(double value, bool date1904, bool keep_subsecond) {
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
  if (subsecond / kNanosPerMillisecond > kRoundUpMilliseconds) {
    instant.AddNanos(kNanosPerSecond - subsecond);
  } else {
    instant.nanos -= subsecond;
  }
  return instant;
}

bool FormatDateTime(const DateSection& section, double value, bool date1904, std::string& out) {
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
    instant = SerialToInstant(value, date1904, section.fraction_of_second_);
    if (!instant) return false;
    if (!section.fraction_of_second_) {
      // Shown to the second: half a second or more counts as the next one.
      const int64_t subsecond = instant->nanos % kNanosPerSecond;
      if (subsecond >= kNanosPerSecond / 2) {
        instant->AddNanos(kNanosPerSecond - subsecond);
      } else {
        instant->nanos -= subsecond;
      }
    }
  }
  if (!section.renders_) return false;
  const std::size_t start = out.size();
  DateRenderer(section, *instant, EpochDays(date1904), wide.get(), out).Run();
  SubstituteDigits(section.substitution_, out, start);
  return true;
}

}  // namespace numfmt
