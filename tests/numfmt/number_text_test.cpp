/*
 * Checks how numbers become text. One table of stored texts and expected renderings runs through
 * both the reference and the numfmt renderer, so the two must agree on each row. Further tests pin
 * down digit counting, the style with an exponent and the plain notation without one.
 */
#include "numfmt/number_text.h"

#include <gtest/gtest.h>

#include <string>

#include "reference/number_formats.h"

namespace {

TEST(RenderStoredNumberTest, ShowsShortestTextUpToFifteenDigits) {
  struct Case {
    std::string stored;
    std::string shown;
  };
  // Neighbouring rows mark the limits: 123456789012345 keeps its fifteen digits plain while a
  // sixteenth brings rounding and an exponent, and 1e-14 stays plain while 1e-15 does not.
  // Underflow gives a zero that keeps its sign, but overflow passes the text on unchanged.
  const Case cases[] = {
      {"2015", "2015"},
      {"1.50", "1.5"},
      {"1e3", "1000"},
      {"1E3", "1000"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-0.5", "-0.5"},
      {"+7", "7"},
      {"0.30000000000000004", "0.3"},
      {"1234567890123456", "1.23456789012346E+15"},
      {"12345678901234567", "1.23456789012346E+16"},
      {"123456789012345", "123456789012345"},
      {"0.000000000000001", "1E-15"},
      {"1E-15", "1E-15"},
      {"0.00000000000001", "0.00000000000001"},
      {"0.1234567890123456", "0.123456789012346"},
      {"0", "0"},
      {"-0", "-0"},
      {"007", "7"},
      {"-0.50", "-0.5"},
      {"10.0", "10"},
      {"0.12345678901234", "0.12345678901234"},
      {"12345678901234.5", "12345678901234.5"},
      {"-12345678901234.5", "-12345678901234.5"},
      {"1e300", "1E+300"},
      {"1e-400", "0"},
      {"-1e-400", "-0"},
      {"0." + std::string(400, '0') + "1", "0"},
      {"4.9e-324", "4.94065645841247E-324"},
      // Not numbers: passed on unchanged.
      {"", ""},
      {"12_3", "12_3"},
      {"1,5", "1,5"},
      {" 12", " 12"},
      {"12 ", "12 "},
      {".", "."},
      {"-", "-"},
      {"1e", "1e"},
      {"e5", "e5"},
      {"inf", "inf"},
      {"NaN", "NaN"},
      {"0x1A", "0x1A"},
      {"1e400", "1e400"},
      {"1" + std::string(400, '0'), "1" + std::string(400, '0')},
      {"0.001e400", "0.001e400"},
      {"#DIV/0!", "#DIV/0!"},
  };
  // Shared by all rows, so text left from one row must not show up in the next.
  std::string scratch;
  for (const Case& c : cases) {
    EXPECT_EQ(reference::RenderStoredNumber(c.stored), c.shown) << c.stored;
    EXPECT_EQ(numfmt::RenderStoredNumber(c.stored, scratch), c.shown) << c.stored;
  }
}

TEST(NumberTextTest, DigitCountAndGeneralStyle) {
  EXPECT_EQ(numfmt::PlainDigitCount(-0.5), 3);  // "-0.5": sign and leading zero count
  EXPECT_EQ(numfmt::PlainDigitCount(123456789012.0), 12);
  // Ten significant digits give 1.234567890, and the trailing zero is then dropped.
  EXPECT_EQ(numfmt::GeneralStyle(123456789012.0, 10), "1.23456789E+11");
  EXPECT_EQ(numfmt::GeneralStyle(0.0001, 10), "0.0001");
  EXPECT_EQ(numfmt::GeneralStyle(0.00001, 10), "1E-05");
}

}  // namespace

namespace {

TEST(NumberTextTest, ShortestPlainPadsLargeValuesWithZeros) {
  EXPECT_EQ(reference::ShortestPlain(1e23), "100000000000000000000000");
  EXPECT_EQ(reference::ShortestPlain(-2.5e-7), "-0.00000025");
  EXPECT_EQ(reference::ShortestPlain(123.0), "123");
  // The double nearest to 1e23 lies just below it and has 23 digits when written out exactly; the
  // count follows the shortest digits, a 1 padded with 23 zeros.
  EXPECT_EQ(numfmt::PlainDigitCount(1e23), 24);
}

}  // namespace
