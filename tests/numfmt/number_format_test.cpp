#include "numfmt/number_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numfmt/format_code.h"
#include "reference/number_formats.h"

// "??/" would read as a trigraph in a string literal, so fraction codes with
// several "?" before the bar are written "?\?/".

namespace {

using numfmt::CellKind;
using numfmt::SectionUse;
using reference::FormatWithCode;

constexpr CellKind kNum = CellKind::kNumber;
constexpr CellKind kStr = CellKind::kSharedString;

struct Case {
  std::string text;
  std::string code;
  std::string shown;
  CellKind kind = kNum;
};

void ExpectShown(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(FormatWithCode(c.text, c.kind, c.code, false), c.shown)
        << "code [" << c.code << "] text [" << c.text << "]";
  }
}

TEST(NumberFormatTest, BuiltInTableHasExactlyTheNumberedIds) {
  std::vector<int64_t> ids;
  for (int64_t id = -5; id <= 200; ++id) {
    if (numfmt::BuiltInNumberFormat(id)) ids.push_back(id);
  }
  std::vector<int64_t> expected;
  for (int64_t id : {0, 1, 2, 3, 4}) expected.push_back(id);
  for (int64_t id = 9; id <= 22; ++id) expected.push_back(id);
  for (int64_t id = 37; id <= 49; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(numfmt::BuiltInNumberFormat(13), "# ?\?/?\?");
  EXPECT_EQ(numfmt::BuiltInNumberFormat(44), "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)");
}

TEST(NumberFormatTest, SectionsAndAlignment) {
  ExpectShown({
      {"5", "0;(0)", "5"},
      {"-5", "0;(0)", "(5)"},
      {"-5", "0.0", "-5.0"},
      {"-5", "\"$\"0", "-$5"},
      {"0", "0;-0;\"zero\"", "0"},  // the zero section is never chosen
      {"-5", "0;-0;\"zero\"", "-5"},
      {"5", "[>100]\"big\"0;\"small\"0", "big5"},  // conditions play no part
      {"-5", "[>100]\"big\"0;\"small\"0", "small5"},
      {"5", ";;;", ""},
      {"-5", ";;;", ""},
      {"abc", ";;;", "", kStr},
      {"5", "0;0;0;0;0", "5"},
      {"abc", "0;0;0;@;@", "abc", kStr},
      {"abc", "0.00", "abc", kStr},
      {"5", "@", "5"},
      {"5", "\"x\"@", "5"},
      {"5", "@;0", "5"},  // no positive section
      {"-5", "@;0", "5"},
      {"abc", "0;0;0;\"<\"@\">\"", "<abc>", kStr},
      {"abc", "0;0;0;0\"!\"", "abc!", kStr},  // a zero placeholder shows the text too
      {"abc", "0;0;0;\"x\"", "x", kStr},
      {"abc", "0;0;0;", "", kStr},
      {"#N/A", "0;0;0;@", "#N/A"},
      {"5", "0.00;0;0;\"t\"@", "t5", CellKind::kBoolean},
      {"5", "0.00;0;0;\"t\"@", "t5", CellKind::kInlineString},
      {"2.5", "0.00", "2.50", CellKind::kDate},
      {"5", "_(0_)", " 5 "},
      {"5", "_)", "  "},
      {"1234", "_(0000-000_)", " 1234 "},  // a give-up keeps the alignment spaces
      {"5", "0;_(0_)", "5"},
      {"-5", "0;[<0]0", "-5"},
      {"-5", "0;[foo]0", "-5"},
      {"-5", "0;General", "-5"},
      {"-5", "0;yyyy", "-5"},
      {"-5", "0;_(yyyy_)", " -5 "},
      {"-5", "0;_([Red]0_)", " 5 "},
      // A negative section is padded like the positive one.
      {"-1234", "#,##0_);(#,##0)", "(1,234) "},
      {"-1234", "_(0;(0)", " (1234)"},
      {"5", "", "5"},
      {"5", "  \t ", "5"},
      {"5", "  0.0  ", "5.0"},
  });
}

TEST(NumberFormatTest, General) {
  ExpectShown({
      {"123456789012", "General", "1.23456789E+11"},
      {"-12345678901", "general", "-1.23456789E+10"},  // the minus sign counts as a digit
      {"1.23456789012346E+16", "GENERAL", "1.23456789E+16"},
      {"0.000123456789012", "General", "0.000123456789"},
      {"1.5", "General", "1.5"},
      {"-1.5", "General", "-1.5"},
      {"5", "\"x\"General\"y\"", "5"},
      {"123456789012", "0 General", "1.23456789E+11"},
      {"-1.5", "general;(0.0)", "(1.5)"},
      {"123456789012", "_(General_)", " 1.23456789E+11 "},
      {"5", "_(General", " 5"},
      {"abc", "General", "abc", kStr},
  });
}

TEST(NumberFormatTest, RoundsHalfAwayFromZeroInDoublePrecision) {
  ExpectShown({
      {"2.5", "0", "3"},
      {"-2.5", "0", "-3"},
      {"0.4", "0", "0"},
      {"-0.4", "0", "-0"},
      {"0.125", "0.00", "0.13"},
      {"1.005", "0.00", "1.00"},
      // Decimals: the zeros after the point, plus the hashes while the value
      // has that many.
      {"1.25", "0.0#", "1.25"},
      {"1.2", "0.0#", "1.2"},
      {"1", "0.0#", "1.0"},
      {"1.23456", "0.0#", "1.23"},
      {"0.5", "#", "1"},
      {"1.25", "0.??", "1"},
  });
}

TEST(NumberFormatTest, GroupingAndPadding) {
  ExpectShown({
      {"5", "000", "005"},
      {"1.5", "00.00", "01.50"},
      {"5", "0,000", "0,005"},
      {"1234567", "#,##0", "1,234,567"},
      {"1234567", "#,##0,", "1,234,567"},  // a comma never scales
      {"123", "#,##0", "123"},
      {"0", "#,##0", "0"},
      {"123456", "#,##0.00", "123,456.00"},
      {"12345", "0,0", "12,345"},
      {"0.5", ".00", "0.50"},
      // Hashes before the point count only after the last zero run.
      {"5", "0##", "05"},
      {"5", "##0", "5"},
      {"5", "#0#", "05"},
  });
}

TEST(NumberFormatTest, Percent) {
  ExpectShown({
      {"0.5", "0.00%", "50.00%"},
      {"-0.5", "0%", "-50%"},
      {"0.5", "0%%", "5000%%"},
      {"1234", "#,##0%", "123,400%"},
  });
}

TEST(NumberFormatTest, Scientific) {
  ExpectShown({
      {"12345", "0.00E+00", "1.23E+04"},
      {"-12345", "0.00E+00", "-1.23E+04"},
      {"0", "0.00E+00", "0.00E+00"},
      {"0.000123", "0.00E+00", "1.23E-04"},
      {"1E+300", "0.00E+00", "1.00E+300"},
      {"12345", "0.00e+00", "1.23E+04"},
      {"12345", "0.0#E+00", "1.2E+04"},
      {"12345", "#,##0.00E+00", "1.23E+04"},
      {"0.5", "0.00E+00%", "5.00E+01%"},
      {"1.23456789012346E+18", "0.00E+00", "1.23E+18"},  // never the long form
      {"12345", "0E+00", "12345"},
      {"12345", "##0.0E+0", "12345"},
      {"12345", "0.00E-00", "12345"},  // "E-" is a date code after digits
  });
}

TEST(NumberFormatTest, LongNumbersKeepTheirShortestDigits) {
  ExpectShown({
      {"1.23456789012346E+16", "#,##0", "12,345,678,901,234,600"},
      {"-1.23456789012346E+16", "#,##0", "-12,345,678,901,234,600"},
      {"1.23456789012346E+16", "0", "12345678901234600"},
      {"1.23456789012346E+16", "0.00", "12345678901234600.00"},
      {"1.23456789012346E+16", "0%%", "1234567890123460000%"},
      {"1E+20", "0", "100000000000000000000"},
      // Cut, not rounded, and not padded.
      {"-12345678901.2346", "0000000000000.000", "-12345678901.234"},
      {"0.123456789012346", "0.0000000000000000", "0.1234567890123460"},
      {"0.123456789012346", "0.000000000000000", "0.123456789012346"},
      {"0.123456789012346", "0.00000000000000", "0.12345678901235"},  // 15 places: rounded
      {"123456789012345", "0.00", "123456789012345.00"},
  });
}

TEST(NumberFormatTest, PlacementAndLiterals) {
  ExpectShown({
      {"1234", "$ #,##0", "$ 1,234"},
      {"1234", "\"$\" #,##0", "$ 1,234"},
      {"5", "0\" units\"", "5 units"},
      {"5", "\"Total: \"0", "Total: 5"},
      {"1.5", "0.0 \"kg\"", "1.5 kg"},
      {"5", "(0)", "(5)"},
      {"5", "\\$0", "$5"},
      {"5", "0 1", "5 1"},
      {"5", "0_)", "5 "},
      {"5", "*-0", "5"},
      {"5", "[Red]0", "5"},
      {"5", "[Blue][>0]0", "5"},
      {"5", "\"x\"", "x"},
      {"5", "?", ""},
      {"123456789", "00000-0000", "123456789"},
      {"123456", "000-000", "123456"},
      {"123456", "0\" \"0", "123456"},
  });
}

TEST(NumberFormatTest, CurrencyAndLanguage) {
  ExpectShown({
      {"1234.5", "[$$-409]#,##0.00", "$1,234.50"},
      {"5", "[$€-F800]0", "€5"},
      {"5", "[$USD-409] 0", "USD 5"},
      {"5", "[$£]0", "£5"},
      {"5", "[$€-]0", "€5"},
      {"5", "[$-x-sysdate]0", "5"},
      {"5", "[$-X-SYSTIME]0", "5"},
      {"5", "[$-1010000]0", "5"},
      {"5", "[$-f400]0", "5"},
      {"-5", "0;[$€-409]0", "€5"},
      {"5", "[$€-ZZZZ]0", "5"},
      {"5", "_([$€-ZZZZ]0_)", " 5 "},
  });
}

TEST(NumberFormatTest, Fractions) {
  ExpectShown({
      {"1.5", "# ?/?", "1 1/2"},
      {"-1.5", "# ?/?", "-1 1/2"},
      {"0", "# ?/?", "0    "},
      {"0.75", "# ?/4", "0 3/4"},
      {"0.125", "# ?/4", "0 1/4"},  // 0.5 rounds away from zero
      {"0.3", "# ?/8", "0 2/8"},
      {"0.25", "# ?/100", "0 25/100"},
      {"3.14159265358979", "# ?\?/?\?", "3 1/7"},
      {"3.14159265358979", "# ??\?/??\?", "3 16/113"},
      {"5.999", "# ?/?", "5 1/1"},
      {"0.5", "?/?", "1/2"},
      {"2.5", "0 ?/?", "2 1/2"},
      {"2.5", "# ?/? \"in\"", "2 1/2 in"},
  });
}

TEST(NumberFormatTest, DigitSubstitutionAndSwitches) {
  ExpectShown({
      {"2024", "[DBNum1]0", "\u4E8C\u25CB\u4E8C\u56DB"},
      {"2024", "[DBNum2]0", "贰零贰肆"},
      {"2024", "[DBNum3]0", "２０２４"},
      {"1234.5", "[DBNum1]#,##0.0", "一,二三四.五"},
      {"5", "[DBNum1]0\"1\"", "五一"},
      {"-5", "[DBNum1]0", "-五"},
      {"2024", "[DBNum2][DBNum1]0", "\u4E8C\u25CB\u4E8C\u56DB"},
      {"2024", "[dbnum1]0", "2024"},
      {"2024", "[DBNUM1]0", "2024"},
      {"2024", "[DBNum4]0", "2024"},
      {"2024", "[Roman]0", "2024"},
      {"2024", "[roman]0", "2024"},
      {"2024", "[DBNum1][Hex]0", "2024"},
      {"2024", "_([Roman]0_)", " 2024 "},
      {"a1", "[Roman]@", "a1", kStr},  // a text section shows its text
  });
}

TEST(NumberFormatTest, DecidesHowEachSectionRenders) {
  struct UseCase {
    std::string code;
    std::size_t section;
    SectionUse use;
  };
  const UseCase cases[] = {
      {"#,##0.00", 0, SectionUse::kNumber},
      {"0.00E+00", 0, SectionUse::kNumber},
      {"General", 0, SectionUse::kGeneral},
      {"General yyyy", 0, SectionUse::kGeneral},
      {"@", 0, SectionUse::kText},
      {"yyyy", 0, SectionUse::kDateTime},
      {"yyyy General", 0, SectionUse::kDateTime},
      {"hh:mm:ss.000", 0, SectionUse::kDateTime},
      {"mm:ss.0", 0, SectionUse::kDateTime},
      {"[h]:mm", 0, SectionUse::kDateTime},
      {"h AM/PM", 0, SectionUse::kDateTime},
      {"yyyy 0.0", 0, SectionUse::kDateTime},  // zeros after a date code: fractions of a second
      {"0 yyyy", 0, SectionUse::kCellText},
      {"0.0 AM/PM", 0, SectionUse::kCellText},
      {"ss.00 h", 0, SectionUse::kCellText},
      {"yyyy #", 0, SectionUse::kCellText},
      {"yyyy%", 0, SectionUse::kCellText},
      {"yy ?/?", 0, SectionUse::kCellText},
      {"0E+00", 0, SectionUse::kCellText},
      {"0.00E-00", 0, SectionUse::kCellText},
      {"00000-0000", 0, SectionUse::kCellText},
      {"[$-ZZZZ]0", 0, SectionUse::kCellText},
      {"[DBNum4]0", 0, SectionUse::kCellText},
      {"0;[Red]0", 1, SectionUse::kNumber},
      {"0;yyyy", 1, SectionUse::kCellText},
      {"0;[=0]0", 1, SectionUse::kCellText},
  };
  for (const UseCase& c : cases) {
    const numfmt::FormatCode code = numfmt::ReadFormatCode(c.code);
    ASSERT_GT(code.sections.size(), c.section) << c.code;
    EXPECT_EQ(numfmt::SectionUseOf(code, code.sections[c.section]), c.use) << c.code;
  }
  // A date section never sees a negative value.
  ExpectShown({{"-1", "yyyy", "-1"}, {"-1", "_(yyyy_)", " -1 "}});
}

// Tokens as kind(text), for comparing whole sections at once.
std::string Describe(const numfmt::FormatCode& code, const numfmt::FormatSection& section) {
  using numfmt::TokenKind;
  std::string described;
  for (const numfmt::FormatToken& token : section.tokens) {
    const char* name = "?";
    // clang-format off
    switch (token.kind) {
      case TokenKind::kZeroPlaceholder: name = "zero"; break;
      case TokenKind::kHashPlaceholder: name = "hash"; break;
      case TokenKind::kSpacePlaceholder: name = "space"; break;
      case TokenKind::kDecimalPoint: name = "point"; break;
      case TokenKind::kThousands: name = "comma"; break;
      case TokenKind::kPercent: name = "pct"; break;
      case TokenKind::kExponent: name = "exp"; break;
      case TokenKind::kFractionBar: name = "bar"; break;
      case TokenKind::kDenominator: name = "denom"; break;
      case TokenKind::kLiteral: name = "lit"; break;
      case TokenKind::kAlignment: name = "align"; break;
      case TokenKind::kFill: name = "fill"; break;
      case TokenKind::kGeneral: name = "general"; break;
      case TokenKind::kTextPlaceholder: name = "at"; break;
      case TokenKind::kAmPm: name = "ampm"; break;
      case TokenKind::kDateTime: name = "date"; break;
      case TokenKind::kColor: name = "color"; break;
      case TokenKind::kCondition: name = "cond"; break;
      case TokenKind::kCurrencyLanguage: name = "cur"; break;
      case TokenKind::kSwitch: name = "switch"; break;
      case TokenKind::kElapsedTime: name = "elapsed"; break;
      case TokenKind::kOtherBracket: name = "other"; break;
    }
    // clang-format on
    if (!described.empty()) described += ' ';
    described += std::string(name) + "(" + std::string(code.Text(token)) + ")";
  }
  return described;
}

TEST(FormatCodeTest, ReadsTokens) {
  struct TokenCase {
    std::string code;
    std::string tokens;  // of the first section
  };
  const TokenCase cases[] = {
      {"#,##0.00", "hash(#) comma(,) hash(##) zero(0) point(.) zero(00)"},
      {"0.00E+00", "zero(0) point(.) zero(00) exp(E+) zero(00)"},
      {"0.00E-00", "zero(0) point(.) zero(00) date(E) lit(-) zero(00)"},
      {"EE+0", "date(E) exp(E+) zero(0)"},
      {"yyyy-MMdd", "date(yyyy) lit(-) date(MM) date(dd)"},
      {"Mm", "date(M) date(m)"},
      {"hh:mm:ss.000", "date(hh) lit(:) date(mm) lit(:) date(ss) point(.) zero(000)"},
      {"ss.x", "date(ss) lit(.x)"},
      {"1.5", "lit(1) point(.) lit(5)"},
      {"h AM/PM a/p 上午/下午", "date(h) lit( ) ampm(AM/PM) lit( ) ampm(a/p) lit( ) ampm(上午/下午)"},
      {"aaa", "date(aaa)"},
      {"# ?\?/16", "hash(#) lit( ) space(?\?) bar(/) denom(16)"},
      {"0/0", "zero(0) lit(/) zero(0)"},
      {"\"a;b\"\\;_)*x", "lit(a;b) lit(;) align()) fill(x)"},
      {"[Red][>=100][$€-409][DBNum1][h][foo][] [<>x]",
       "color(Red) cond(>=100) cur($€-409) switch(DBNum1) elapsed(h) other(foo) other() lit( ) other(<>x)"},
      {"GENERAL%", "general(GENERAL) pct(%)"},
      {"Gen", "date(G) date(e) lit(n)"},
      {"@ B2", "at(@) lit( B2)"},
      {"#,,", "hash(#) comma(,) comma(,)"},
      {"\"open", "lit(open)"},
      {"[Red", "lit([R) date(e) date(d)"},
      {"0\\", "zero(0) lit()"},
      {"0_", "zero(0) align()"},
      {"_€0", "align(€) zero(0)"},
  };
  for (const TokenCase& c : cases) {
    const numfmt::FormatCode code = numfmt::ReadFormatCode(c.code);
    ASSERT_FALSE(code.sections.empty()) << c.code;
    EXPECT_EQ(Describe(code, code.sections[0]), c.tokens) << c.code;
  }
}

TEST(FormatCodeTest, SectionsAndBracketParts) {
  using numfmt::SectionKind;
  auto kinds = [](std::string_view code) {
    std::vector<SectionKind> result;
    for (const auto& section : numfmt::ReadFormatCode(code).sections) result.push_back(section.kind);
    return result;
  };
  EXPECT_EQ(kinds(numfmt::BuiltInNumberFormat(41).value()),
            (std::vector{SectionKind::kPositive, SectionKind::kNegative, SectionKind::kZero, SectionKind::kText}));
  EXPECT_EQ(kinds("0;@;0"), (std::vector{SectionKind::kPositive, SectionKind::kText, SectionKind::kZero}));
  EXPECT_EQ(kinds("0;"), (std::vector{SectionKind::kPositive, SectionKind::kNegative}));
  EXPECT_EQ(kinds(";;;").size(), 4u);
  EXPECT_TRUE(kinds(";;;;").empty());
  EXPECT_TRUE(kinds("\" \"").size() == 1);
  EXPECT_TRUE(kinds(" ").empty());

  const numfmt::FormatCode code = numfmt::ReadFormatCode("[$€-x-sysdate][$US$][<=-1.5]? ?/16");
  const auto& tokens = code.sections[0].tokens;
  ASSERT_EQ(tokens.size(), 8u);
  EXPECT_EQ(numfmt::BracketCurrency(code.Text(tokens[0])), "€");
  EXPECT_EQ(numfmt::BracketLanguageCode(code.Text(tokens[0])), "x-sysdate");
  EXPECT_EQ(numfmt::FindBracketLanguage(numfmt::BracketLanguageCode(code.Text(tokens[0]))),
            numfmt::FindDateLanguage("409"));
  EXPECT_NE(numfmt::FindDateLanguage("409"), nullptr);
  EXPECT_EQ(numfmt::BracketCurrency(code.Text(tokens[1])), "US$");
  EXPECT_TRUE(numfmt::BracketLanguageCode(code.Text(tokens[1])).empty());
  const std::optional<numfmt::Condition> condition = numfmt::ReadCondition(code.Text(tokens[2]));
  ASSERT_TRUE(condition.has_value());
  EXPECT_EQ(condition->comparison, "<=");
  EXPECT_EQ(condition->number, -1.5);
  EXPECT_EQ(tokens[3].length(), 1u);
  EXPECT_EQ(numfmt::DenominatorValue(code.Text(tokens[7])), 16);
}

// Every short code over the characters that matter must read and render
// without fault (this is what the sanitizer builds exercise).
TEST(FormatCodeTest, AnyShortCodeRendersBoundedText) {
  const std::string alphabet = "0#?.,%E+/\"\\_*[]@;yAG$";
  const std::vector<std::string> texts = {"1234.5", "-0.25", "abc"};
  auto check = [&](const std::string& c) {
    for (const std::string& text : texts) {
      std::string shown = FormatWithCode(text, kNum, c, false);
      EXPECT_LE(shown.size(), 64u) << "code [" << c << "] text [" << text << "]";
    }
  };
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) check(std::string{a, b, c});
    }
  }
}

}  // namespace

namespace {

TEST(NumberFormatTest, HostileCodesStayBounded) {
  // A code of 100,000 zero placeholders pads to as many digits, no more.
  const std::string zeros(100000, '0');
  const std::string padded = reference::FormatWithCode("5", numfmt::CellKind::kNumber, zeros, false);
  EXPECT_EQ(padded.size(), zeros.size());
  EXPECT_EQ(padded.back(), '5');
  // 100,000 characters of literals and brackets read and render as text.
  std::string noisy;
  while (noisy.size() < 100000) noisy += "[Red]\"a\"\\b_)*x";
  EXPECT_FALSE(reference::FormatWithCode("1", numfmt::CellKind::kNumber, noisy, false).empty());
  // A fraction whose continued fraction runs long stops at its step limit.
  const std::string pi = reference::FormatWithCode("3.14159265358979", numfmt::CellKind::kNumber,
                                                   "# " + std::string(15, '?') + "/" + std::string(15, '?'), false);
  EXPECT_EQ(pi.substr(0, 2), "3 ");
  EXPECT_NE(pi.find('/'), std::string::npos);
}

}  // namespace
