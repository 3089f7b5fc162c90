/*
 * Checks the mapping between cell positions and record fields: MakeApp reads a row into an
 * Aplikace, and Aplikace2Fields lists an Aplikace2 in the order of the output columns.
 */
#include "folding/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using folding::Aplikace;
using folding::Aplikace2;
using folding::kAplikace2ColumnNames;
using folding::MakeApp;

// The views point into `texts`, which must outlive them and any record made from them.
std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
  return std::vector<std::string_view>(texts.begin(), texts.end());
}

TEST(MakeAppTest, FillsFieldsByPosition) {
  std::vector<std::string> texts;
  // Cells "a" to "t", two more than the 18 that are read, so each letter tells which position a
  // field came from.
  for (char c = 'a'; c < 'a' + 20; ++c) texts.push_back(std::string(1, c));
  auto cells = Views(texts);
  Aplikace app = MakeApp(cells);
  EXPECT_EQ(app.Type, "a");
  EXPECT_EQ(app.Year, "b");
  EXPECT_EQ(app.Model, "d");
  EXPECT_EQ(app.PartDescription, "i");
  EXPECT_EQ(app.Notes, "j");
  EXPECT_EQ(app.AppType, "k");
  EXPECT_EQ(app.AAIA, "q");
  // Column R; columns S and T are ignored.
  EXPECT_EQ(app.CarbEoNumber, "r");
}

TEST(MakeAppTest, ShortRowsReadMissingCellsAsEmpty) {
  // Seventeen cells end at column Q, so column R is missing and must read as empty.
  std::vector<std::string> seventeen(17, "x");
  seventeen[9] = "";  // an empty Notes cell keeps AppType in its own column
  seventeen[10] = "Automotive";
  auto cells = Views(seventeen);
  Aplikace app = MakeApp(cells);
  EXPECT_EQ(app.Notes, "");
  EXPECT_EQ(app.AppType, "Automotive");
  EXPECT_EQ(app.AAIA, "x");
  EXPECT_EQ(app.CarbEoNumber, "");

  Aplikace blank = MakeApp({});
  EXPECT_EQ(blank.Type, "");
  EXPECT_EQ(blank.AAIA, "");
  EXPECT_EQ(blank.CarbEoNumber, "");

  std::vector<std::string> three = {"t", "2001", "Skoda"};
  auto short_cells = Views(three);
  Aplikace partial = MakeApp(short_cells);
  EXPECT_EQ(partial.Make, "Skoda");
  EXPECT_EQ(partial.Model, "");
}

TEST(Aplikace2Test, FieldsFollowColumnOrder) {
  Aplikace2 app;
  app.Type = "T";
  app.AllYears = "2001|2002";
  app.PartNumber = "P";
  app.CarbEoNumber = "C";
  // Found through the namespace of its argument, without a using-declaration.
  auto fields = Aplikace2Fields(app);
  EXPECT_EQ(fields[0], "T");
  EXPECT_EQ(fields[3], "2001|2002");
  // Names and fields must share one order: index 8 is the part number in both.
  EXPECT_EQ(kAplikace2ColumnNames[8], "part_num");
  EXPECT_EQ(fields[8], "P");
  EXPECT_EQ(fields[19], "C");
}

}  // namespace
