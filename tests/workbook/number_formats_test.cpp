/*
 * Checks the text a cell shows once its style is applied: the style index picks a number format
 * id, the id picks a code from the workbook's own formats or the built-in ones, and the code
 * renders the text. Each test fills a Styles object, builds a NumberFormats on it and calls
 * FormatCellText. Repeated calls are also compared with a reference renderer, so a kept result
 * can't differ from a fresh one.
 */
#include "workbook/number_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/number_formats.h"

namespace {

using numfmt::CellKind;

constexpr CellKind kNum = CellKind::kNumber;
// A cell of this kind is text even when it reads as a number: "12" under id 2 stays "12", where
// kNum would give "12.00".
constexpr CellKind kStr = CellKind::kSharedString;

// A style sheet whose style index i uses number format id i.
workbook::Styles BuiltInStyles() {
  workbook::Styles styles;
  // The optional list must exist before push_back. Ids 0 to 50 inclusive put id i at index i,
  // which covers 49, the highest id asked for below.
  styles.cell_format_ids.emplace();
  for (int64_t id = 0; id <= 50; ++id) styles.cell_format_ids->push_back(id);
  return styles;
}

TEST(NumberFormatsTest, ChoosesTheCodeOfTheStyle) {
  workbook::Styles styles;
  // The position in this list is the style index: style 3 gives id 164, found in number_formats,
  // while style 2 gives id 4, which falls back to the built-in code.
  styles.cell_format_ids = std::vector<int64_t>{0, 14, 4, 164, 5, 200, 165};
  styles.number_formats = {{164, "0.0"}, {14, "0.00"}, {164, "#"}, {165, "  "}};
  workbook::NumberFormats formats(styles, false);
  struct StyleCase {
    std::string text;
    int64_t style;
    std::string shown;
  };
  const StyleCase cases[] = {
      {"123456789012", 0, "1.23456789E+11"},
      {"45000", 1, "45000.00"},  // the workbook's own id 14 wins over the built-in date
      {"1234.5", 2, "1,234.50"},
      {"2.25", 3, "2.3"},       // the first numFmt of an id wins
      {"1234.5", 4, "1234.5"},  // id 5: no built-in code
      {"1234.5", 5, "1234.5"},  // id 200: no code at all
      {"1234.5", 6, "1234.5"},  // a code that is empty once trimmed
      {"1234.5", 7, "1234.5"},  // past the cell formats
      {"1234.5", -1, "1234.5"},
      {"45000", 1, "45000.00"},  // again, from the parsed code kept for the style
  };
  std::string out;
  for (const StyleCase& c : cases) {
    EXPECT_EQ(formats.FormatCellText(c.text, c.style, kNum, out), c.shown) << "style " << c.style;
  }
  const std::string text = "7";
  // Equal data pointers show that the result is a view of `text` itself, so such a result lasts
  // only as long as the input string.
  EXPECT_EQ(formats.FormatCellText(text, 4, kNum, out).data(), text.data()) << "unchanged text is not copied";

  workbook::Styles without_cell_formats;
  // This code for id 0 is out of reach, because no list of cell formats leads style 0 to it.
  without_cell_formats.number_formats = {{0, "0.00"}};
  workbook::NumberFormats none(without_cell_formats, false);
  EXPECT_EQ(none.FormatCellText("1.5", 0, kNum, out), "1.5");

  workbook::Styles own_general;
  own_general.cell_format_ids = std::vector<int64_t>{0};
  own_general.number_formats = {{0, "0.00"}};
  workbook::NumberFormats general(own_general, false);
  EXPECT_EQ(general.FormatCellText("1.5", 0, kNum, out), "1.50");
}

TEST(NumberFormatsTest, KeptRenderingsMatchFreshOnes) {
  // Far more distinct inputs than places, under several codes and kinds, each
  // met again later: every text must be what rendering it afresh gives.
  workbook::Styles styles;
  styles.cell_format_ids = std::vector<int64_t>{0, 164, 14, 165, 49, 10};
  styles.number_formats = {{164, "0.0"}, {165, "yyyy-mm-dd;@"}};
  // Must match cell_format_ids index by index, since the reference renderer takes the code itself
  // and not a style.
  const std::string codes[] = {"General",
                               "0.0",
                               std::string(*numfmt::BuiltInNumberFormat(14)),
                               "yyyy-mm-dd;@",
                               std::string(*numfmt::BuiltInNumberFormat(49)),
                               std::string(*numfmt::BuiltInNumberFormat(10))};
  workbook::NumberFormats formats(styles, false);
  std::string out;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 1500; ++i) {
      // Gives styles 1 to 5, never 0, shifted each round so a text meets other codes. Repeats come
      // within a round too: in round 0, i = 1 and i = 901 both give "40037.1" under style 3.
      const int64_t style = 1 + (i * 7 + round) % 5;
      const numfmt::CellKind kind = i % 11 == 0 ? numfmt::CellKind::kSharedString : kNum;
      const std::string text = i % 13 == 0 ? "text " + std::to_string(i % 40)
                                           : std::to_string(40000 + (i * 37) % 900) + "." + std::to_string(i % 10);
      const std::string fresh = reference::FormatWithCode(text, kind, codes[style], false);
      const std::string_view shown = formats.FormatCellText(text, style, kind, out);
      EXPECT_EQ(shown, fresh) << text << " style " << style;
    }
  }
}

TEST(NumberFormatsTest, BuiltInFormatsShowTheirExamples) {
  workbook::Styles styles = BuiltInStyles();
  workbook::NumberFormats formats(styles, false);
  struct IdCase {
    std::string text;
    int64_t id;
    std::string shown;
    CellKind kind = kNum;
  };
  // Blanks count in the expected texts: under id 12 a whole "2" is padded to the five characters
  // of "1 1/2". "1.005" shows "1.00" because the nearest double lies just below 1.005.
  const IdCase cases[] = {
      {"1234.5", 4, "1,234.50"},
      {"-1234.5", 4, "-1,234.50"},
      {"1234", 37, "1,234 "},
      {"-1234", 37, "(1,234)"},
      {"0", 37, "0 "},
      {"-1234", 38, "(1,234)"},
      {"1234", 41, " 1,234 "},
      {"-1234", 41, " (1,234) "},
      {"0", 41, " 0 "},
      {"abc", 41, " abc ", kStr},
      {"1234", 42, " $1,234 "},
      {"-1234.5", 44, " $(1,234.50) "},
      {"0", 43, " 0.00 "},
      {"0.5", 9, "50%"},
      {"0.123", 10, "12.30%"},
      {"12345", 11, "1.23E+04"},
      {"12345", 48, "12345"},
      {"1.5", 12, "1 1/2"},
      {"2", 12, "2    "},
      {"0.333", 13, "0 1/3"},
      {"123456789012", 0, "1.23456789E+11"},
      {"12345678901", 0, "12345678901"},
      {"-1234567890", 0, "-1234567890"},
      {"2.5", 1, "3"},
      {"1234.5", 3, "1,235"},
      {"1.005", 2, "1.00"},
      // A styled cell without a value: no number, so the text section.
      {"", 41, "  "},
      {"", 42, "  "},
      {"", 43, "  "},
      {"", 44, "  "},
      {"", 49, ""},
      {"", 2, ""},
      {"12", 2, "12", kStr},
      {"12", 49, "12", kStr},
      {"12", 49, "12"},
  };
  std::string out;
  for (const IdCase& c : cases) {
    EXPECT_EQ(formats.FormatCellText(c.text, c.id, c.kind, out), c.shown) << "id " << c.id << " text " << c.text;
  }
}

}  // namespace
