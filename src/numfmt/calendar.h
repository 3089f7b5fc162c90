// Civil dates of the proleptic Gregorian calendar as day counts, for date
// cells and date formats. Exact for every year an int64_t day count reaches,
// and, through WideUnsigned, for day counts beyond; no time zones, no leap
// seconds.
#pragma once

#include <cstdint>

#include "numfmt/wide_unsigned.h"

namespace numfmt {

struct CivilDate {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// Days from 1970-01-01 to a civil date.
constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146'097 + day_of_era - 719'468;
}

// The civil date `days` after 1970-01-01.
constexpr CivilDate CivilFromDays(int64_t days) {
  days += 719'468;
  const int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const int64_t day_of_era = days - era * 146'097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CivilDate{year_of_era + era * 400 + (month <= 2), month, day};
}

// Day counts too large for int64_t are counted from 1 March of the year 0,
// where the calendar's 400-year cycles start; this many days before
// 1970-01-01 (the shift inside DaysFromCivil and CivilFromDays).
inline constexpr int64_t kDaysFromMarchOfYear0 = 719'468;
static_assert(DaysFromCivil(0, 3, 1) == -kDaysFromMarchOfYear0);

struct WideCivilDate {
  WideUnsigned year;
  int month;    // 1..12
  int day;      // 1..31
  int weekday;  // 0 is Sunday
};

// The civil date `days` after 0000-03-01.
inline WideCivilDate CivilFromWideDays(WideUnsigned days) {
  constexpr uint32_t kDaysPerCycle = 146'097;  // 400 years
  constexpr uint32_t kYearsPerCycle = 400;
  // 1970-01-01 was a Thursday; 0000-03-01 lies a whole number of weeks plus
  // kDaysFromMarchOfYear0 % 7 days before it.
  constexpr int kWeekdayOfMarchOfYear0 = static_cast<int>((4 - kDaysFromMarchOfYear0 % 7 + 7) % 7);
  static_assert(kWeekdayOfMarchOfYear0 == 3, "0000-03-01 was a Wednesday");
  const int weekday = static_cast<int>((days.Remainder(7) + kWeekdayOfMarchOfYear0) % 7);
  // The day within its cycle falls in the years 0 to 400 of the first cycle.
  const int64_t day_of_cycle = days.DivideBy(kDaysPerCycle);
  const CivilDate in_cycle = CivilFromDays(day_of_cycle - kDaysFromMarchOfYear0);
  days.Multiply(kYearsPerCycle);
  days.Add(static_cast<uint64_t>(in_cycle.year));
  return WideCivilDate{days, in_cycle.month, in_cycle.day, weekday};
}

constexpr int DaysInMonth(int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace numfmt
