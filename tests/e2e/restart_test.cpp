// When the sheet scanner gives up late in a sheet (here at a processing
// instruction, which it leaves to expat), everything folded so far is
// forgotten and expat reads the sheet from its start: the run must give the
// same output, the same log lines once each and the same count as a sheet
// the scanner reads through.
#include <gtest/gtest.h>

#include <string>

#include "support/run_tool.h"
#include "support/workbook_builder.h"

namespace {

using testing_support::InlineRow;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WorkbookBuilder;

TEST(RestartTest, AScannerThatGivesUpLateLeavesNoTrace) {
  std::string before = InlineRow(1, {"Type", "Year", "Make", "Model"});
  std::string after;
  for (int r = 2; r < 3000; ++r) {
    const std::string model = r % 7 == 0 ? "Octavia" : "Fabia " + std::to_string(r / 10);
    (r < 2500 ? before : after) += InlineRow(r, {"T", std::to_string(1990 + r % 20), "Skoda", model});
  }
  TempDir dir;
  const std::string plain = dir.Write("plain.xlsx", WorkbookBuilder().Sheet("S", before + after).Build());
  const std::string late = dir.Write("late.xlsx", WorkbookBuilder().Sheet("S", before + "<?pi late?>" + after).Build());
  RunResult expected = RunTool({plain, (dir.path() / "plain.csv").string()}, dir);
  RunResult run = RunTool({late, (dir.path() / "late.csv").string()}, dir);
  ASSERT_EQ(expected.status, 0) << expected.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, expected.err);
  EXPECT_EQ(ReadFile(dir.path() / "late.csv"), ReadFile(dir.path() / "plain.csv"));
  EXPECT_NE(expected.err.find("T 2998\n"), std::string::npos);
}

}  // namespace
