/*
 * Checks the text that date and time formats give for serial numbers, from the built-in formats to
 * serials near the largest double. The tests reach the formatter through Show, which takes a
 * format code, or BuiltIn, which first looks the code up by its id. Serial turns a calendar day
 * and a time into the stored text, so many cases can be written as dates. The last test skips the
 * formatting and checks the calendar fields that a serial is split into.
 */
#include "numfmt/date_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "numfmt/number_format.h"
#include "numfmt/number_text.h"
#include "reference/number_formats.h"

namespace {

using namespace std::chrono;

// The 1900-system serial of a day (from 1 March 1900 on, where the serials of
// the text and of the calendar agree), plus a time of day in seconds.
std::string Serial(year_month_day day, double seconds = 0) {
  // Counting from 30 December 1899 allows for the 29 February 1900 that the 1900 system counts
  // though it never existed: 1 March 1900 is 61, and 15 March 2023 is 45000.
  const double days = static_cast<double>((sys_days{day} - sys_days{1899y / December / 30}).count());
  // The time is a fraction of a day: 64800 seconds are 0.75, so 18:00 on that day is 45000.75.
  return reference::ShortestPlain(days + seconds / 86400);
}

std::string Show(const std::string& value, const std::string& code, bool date1904 = false) {
  return reference::FormatWithCode(value, numfmt::CellKind::kNumber, code, date1904);
}

// value() throws for an id without a built-in code, so a wrong id in a table fails the test.
std::string BuiltIn(const std::string& value, int id) {
  return Show(value, std::string(numfmt::BuiltInNumberFormat(id).value()));
}

TEST(FormatDateTimeTest, BuiltInDateAndTimeFormats) {
  struct Case {
    std::string value;
    int id;
    std::string shown;
  };
  // Tenths of a second are cut, not rounded: 0.0000173612 days are just over 1.5 seconds and show
  // 01.5, while 0.0000173611 are just under and show 01.4. A negative serial and a text that isn't
  // a number come back as they were stored.
  const Case cases[] = {
      {"45000", 14, "03-15-23"},
      {"45000", 15, "15-Mar-23"},
      {"45000", 16, "15-Mar"},
      {"45000", 17, "Mar-23"},
      {"45000.75", 22, "3/15/23 18:00"},
      {"45000.5", 18, "12:00 PM"},
      {"45000", 18, "12:00 AM"},
      {"45000.75", 19, "6:00:00 PM"},
      {"45000.75", 20, "18:00"},
      {"45000.75", 21, "18:00:00"},
      {"45000.75", 45, "00:00"},
      {"1.5", 46, "36:00:00"},
      {"0.0625", 46, "2:30:00"},
      {Serial(2023y / March / 15, 1.5), 47, "00:01.5"},
      {"0.0000173612", 47, "00:01.5"},
      {"0.0000173611", 47, "00:01.4"},
      {"-1", 14, "-1"},
      {"abc", 14, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuiltIn(c.value, c.id), c.shown) << c.value << " under " << c.id;
}

// A value, a date code and the date system, and the text they must show.
struct DateCase {
  std::string value;
  std::string code;
  // Chooses what serial 0 means: 1 January 1904 when true, 30 December 1899 when false.
  bool date1904;
  std::string shown;
};

TEST(FormatDateTimeTest, SerialsAroundTheEpochsAndSeconds) {
  // Days are counted straight from the epoch, so 60 is 28 February 1900 and 61 is 1 March. Without
  // a fraction in the code, seconds are rounded and may carry into the date: 45000.999999 is
  // 86399.9 seconds into the day and shows midnight of the next. With a fraction the digits are
  // cut, so 0.256 under ss.00 gives 00.25.
  const DateCase cases[] = {
      {"0", "yyyy-mm-dd", false, "1899-12-30"},
      {"1", "yyyy-mm-dd", false, "1899-12-31"},
      {"59", "yyyy-mm-dd", false, "1900-02-27"},
      {"60", "yyyy-mm-dd", false, "1900-02-28"},
      {"61", "yyyy-mm-dd", false, "1900-03-01"},
      {"0", "yyyy-mm-dd", true, "1904-01-01"},
      {"1.5", "[h]", true, "36"},
      {"45000.999999", "yyyy-mm-dd hh:mm:ss", false, "2023-03-16 00:00:00"},
      {Serial(2023y / March / 15, 43200.5), "hh:mm:ss", false, "12:00:00"},
      {Serial(2023y / March / 15, 43200.501), "hh:mm:ss", false, "12:00:01"},
      {Serial(2023y / March / 15, 43200.25), "hh:mm:ss.000", false, "12:00:00.250"},
      {Serial(2023y / March / 15, 43200.256), "ss.00", false, "00.25"},
      {"2958466", "yyyy yy y", false, "10000 000 000"},
      // Beyond the year 9999 years are written in full, however long; so are
      // elapsed counts (more in SerialsAndCountsBeyondSixtyFourBits).
      {"1E+15", "yyyy-mm-dd ddd", false, "2737907008888-07-02 Fri"},
      {"10000000001", "yyyy-mm-dd", false, "27380970-01-25"},
      {"1E+15", "[h]", false, "24000000000000000"},
      {"1E+15", "[s]", false, "86400000000000000000"},
      {"9223372036854055936", "yyyy-mm-dd ddd", false, "25252734927766483-08-16 Mon"},
      {"9223372036854056960", "yyyy-mm-dd", false, "25252734927766486-06-05"},
  };
  for (const DateCase& c : cases)
    EXPECT_EQ(Show(c.value, c.code, c.date1904), c.shown) << c.value << " under " << c.code;
}

// Serials whose day count, year or elapsed count outgrows 64 bits, up to the
// largest double, and counts that double arithmetic would round: every text
// is exact. The expected texts come from exact integer arithmetic. The last
// 64-bit day count is 9223372036854055936; seconds pass 2^63 between
// 106751991167300.5 and 106751991167301.5; 2^64 is the first serial whose
// bits are shifted into place.
TEST(FormatDateTimeTest, SerialsAndCountsBeyondSixtyFourBits) {
  // The short year codes drop the first two digits and keep the rest, so the year
  // 27379070069886976 shows as 379070069886976 under both yy and y. The era year is the year less
  // 2018, here 27379070069884958. An unknown language tag or a negative serial gives the stored
  // text back, "1E+19" and not its digits. [h] is the serial times 24, with no digit lost.
  const DateCase cases[] = {
      {"1E+19", "yyyy-mm-dd ddd", false, "27379070069886976-05-07 Tue"},
      {"1E+19", "yy|y|mmmm|mmm|mmmmm|m|d|dddd", false, "379070069886976|379070069886976|May|May|M|5|7|Tuesday"},
      {"1E+19", "AM/PM hh:mm:ss.000", false, "AM 12:00:00.000"},
      {"1E+19", "ggge|gge|gee", false, "令和27379070069884958|令27379070069884958|R27379070069884958"},
      {"1E+19", "[$-JA-JP-X-GANNEN,80]ggge|ee", false, "令和|27379070069884958"},
      {"1E+19", "[DBNum3]d", false, "７"},
      {"1E+19", "[$-ZZZ]yyyy", false, "1E+19"},
      {"-1E+19", "yyyy", false, "-1E+19"},
      {"1E+19", "yyyy-mm-dd ddd [h]", true, "27379070069886980-05-08 Mon 240000000000000000000"},
      {"106751991167312", "[ss]", false, "9223372036855756800"},
      {"1E+15", "[h]\"|\"[mm]\"|\"[ss]", false, "24000000000000000|1440000000000000000|86400000000000000000"},
      {"6.61400254839538E+16", "[h]", false, "1587360611614891200"},
      {"106751991167300.5", "[ss] [h]:mm:ss", false, "9223372036854763200 2562047788015212:00:00"},
      {"106751991167301.5", "[ss] [h]:mm:ss", false, "9223372036854849600 2562047788015236:00:00"},
      {"9223372036854056960", "yyyy-mm-dd dddd [h]", false, "25252734927766486-06-05 Wednesday 221360928884497367040"},
      {"18446744073709549568", "yyyy-mm-dd dddd [h]", false, "50505469855535003-07-14 Thursday 442721857769029189632"},
      {"18446744073709551616", "yyyy-mm-dd dddd [h]", false, "50505469855535009-02-20 Monday 442721857769029238784"},
      {"1e308", "yyyy-mm-dd ddd", false,
       "273790700698850766539782098041836702301874260737213895800216795425388845506510035215407103"
       "440850089732331942941254570636252873868027789997955624028414398778979093792488368760989472"
       "719356560529082290216681150197960059132292142741268138541368506423699659223584801287952812"
       "971663739044260383101325052342549983-05-10 Tue"},
      {"1.7976931348623157e308", "yyyy-mm-dd ddd", false,
       "492191663035467041252119957923035673006483548672032955088516470025140176129635896043285101"
       "358048086330425563710450953720430457372538694655656084783954598703562838143361058151984627"
       "993977670531069291959474746596965864003331767860936681269456134276126887746705830084733208"
       "041717984405702735170206167639651881-06-30 Thu"},
      {"1.7976931348623157e308", "[s]", false,
       "155320686852104077183751694104192564273532970342330077061464699957927873313944657489149378"
       "658710582740210956535836426449098453626432497053911955960351856414675947122738140307713876"
       "103438096380207681550391305235726151159916684384627215258595262954572909425321840381040817"
       "78978508431427509740034907862308387762995200"},
      {"201433.259375", "[mm]:ss.000", false, "290063893:29.999"},
      {"6693653707.66511", "[ss].00", false, "578331680342265.47"},
  };
  for (const DateCase& c : cases)
    EXPECT_EQ(Show(c.value, c.code, c.date1904), c.shown) << c.value << " under " << c.code;
}

TEST(FormatDateTimeTest, CodesNamesAndHalvesOfTheDay) {
  const std::string day = "45000";                                  // Wednesday 15 March 2023
  const std::string afternoon = Serial(2023y / March / 15, 47100);  // 13:05
  const std::string night = Serial(2023y / March / 15, 1800);       // 00:30
  struct Case {
    std::string value;
    std::string code;
    std::string shown;
  };
  // An m code means minutes after an hour or before seconds, and months elsewhere: "mm:ss" gives
  // 05:00 while "m" gives 3. Bracketed codes count elapsed time from the epoch: 0.0625 days are 90
  // minutes or 5400 seconds, and [h] at 13:05 on day 45000 is 45000 * 24 + 13 = 1080013. A
  // language tag such as 407 changes the names, and a currency sign in front of it is printed. A
  // color and a condition that holds add no text.
  const Case cases[] = {
      {day, "dddd", "Wednesday"},
      {day, "ddd d dd", "Wed 15 15"},
      {day, "aaaa aaa aa", "Wednesday Wed "},
      {day, "mmmmm", "M"},
      {day, "mmmm mmm", "March Mar"},
      {day, "mmmmmm", "March"},
      {day, "m", "3"},
      {afternoon, "hh:mm:ss", "13:05:00"},
      {afternoon, "h:mm AM/PM", "1:05 PM"},
      {afternoon, "hh:mm", "13:05"},
      {afternoon, "h A/P", "1 P"},
      {afternoon, "h am/pm", "1 pm"},
      {afternoon, "AM/PM h", "PM 1"},
      {afternoon, "AM/PM", "AM"},
      {afternoon, "h:m", "13:5"},
      {afternoon, "mm:ss", "05:00"},
      {afternoon, "[h]:mm", "1080013:05"},
      {night, "h:mm AM/PM", "12:30 AM"},
      {Serial(2023y / March / 15, 43200), "h:mm AM/PM", "12:00 PM"},
      {"0.0625", "[mm] [ss]", "90 5400"},
      {"0.104166666666667", "[h]", "2"},
      {day, "yyyy\"年\"m\"月\"d\"日\"", "2023年3月15日"},
      {day, "[DBNum1]yyyy", "二○二三"},
      {day, "[DBNum3]d", "１５"},
      {day, "[Roman]yyyy", "45000"},
      {day, "[$-407]mmmm dddd", "März Mittwoch"},
      {day, "[$-F800]dddd", "Wednesday"},
      {day, "[$-ZZZ]yyyy", "45000"},
      {day, "[$€-407]mmm", "€März"},
      {afternoon, "[Red][>0]hh", "13"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.value, c.code), c.shown) << c.value << " under " << c.code;
}

TEST(FormatDateTimeTest, JapaneseErasAtTheirBoundaries) {
  struct Case {
    std::string value;
    std::string code;
    std::string shown;
  };
  // One g gives the era's letter, two its first character and three its full name; e is the year
  // of the era and ee pads it to two digits. The GANNEN tag with ",80" writes the first year as 元,
  // and without it as 1. Midnight on 8 January 1989 still belongs to the old era, and one second
  // later is year 1 of the next. A date before the eras known here shows its plain year.
  const Case cases[] = {
      {Serial(2019y / May / 1), "ggge\"年\"", "令和1年"},
      {Serial(2019y / May / 1), "gge", "令1"},
      {Serial(2019y / May / 1), "gee", "R01"},
      {Serial(2019y / May / 1), "[$-JA-JP-X-GANNEN,80]ggge", "令和元"},
      {Serial(2020y / May / 1), "[$-JA-JP-X-GANNEN,80]ggge|gee", "令和|R02"},
      {Serial(2019y / May / 1), "[$-JA-JP-X-GANNEN]ggge", "令和1"},
      {Serial(2019y / April / 1), "ggge", "平成31"},
      {Serial(1989y / January / 8), "ggge", "昭和64"},
      {Serial(1989y / January / 8, 1), "ggge", "平成1"},
      {Serial(1912y / June / 30), "gge eee", "1912 1912"},
      {Serial(1926y / November / 26), "ggg eee", "昭和 "},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.value, c.code), c.shown) << c.value << " under " << c.code;
}

TEST(SerialToDateTimeTest, ConvertsBothDateSystems) {
  auto check = [](double value, bool date1904, int64_t year, int month, int day, int hour, int minute, int second) {
    auto t = reference::SerialToDateTime(value, date1904);
    // Leaves the lambda alone, not the test, so an empty result is never read and the checks after
    // it still run.
    ASSERT_TRUE(t.has_value()) << value;
    // Compared as one tuple, so all six fields are checked together.
    EXPECT_EQ(std::make_tuple(t->year, t->month, t->day, t->hour, t->minute, t->second),
              std::make_tuple(year, month, day, hour, minute, second))
        << value;
  };
  check(45000.75, false, 2023, 3, 15, 18, 0, 0);
  // Four years from 1904 to 1907 have 1461 days, as 1904 is a leap year, so 1462 is 2 January
  // 1908.
  check(1462, true, 1908, 1, 2, 0, 0, 0);
  check(0.5, false, 1899, 12, 30, 12, 0, 0);
  // 15 March 2023 is a Wednesday, which makes Monday 1.
  EXPECT_EQ(reference::SerialToDateTime(45000, false)->weekday, 3);
  // A quarter of a day is exact in binary, so no stray nanoseconds may appear.
  EXPECT_EQ(reference::SerialToDateTime(10.25, false)->nanosecond, 0);
  EXPECT_FALSE(reference::SerialToDateTime(-1, false).has_value());
  // This conversion refuses a serial that large, although the formatter above writes its date out
  // in full.
  EXPECT_FALSE(reference::SerialToDateTime(1e308, false).has_value());
}

}  // namespace
