/*
 * Checks how neighbouring records with equal keys fold into one record with a list of years, and
 * which records give a log line. Most tests build input rows with App and pass them to Group,
 * which adds them to a folding::GroupApps one by one, ends the input and takes the result. The
 * folded records view texts held by that GroupApps, so Group hands back both in one object that
 * must outlive any use of the records. MakeApp2, which folds the years of a single group, is also
 * tested directly.
 */
#include "folding/grouping.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using folding::Aplikace;
using folding::Aplikace2;
using folding::MakeApp2;

// What folding::GroupApps makes of `apps`, handed over all at once with texts
// that outlast it: the folded records, and the diagnostic lines written out
// as the run logs them, without their times.
struct Grouped {
  folding::GroupApps grouping;  // holds the texts the records view
  folding::RecordList apps2;
  std::string lines;
};

// The result lives on the heap, so the GroupApps and the records that view its texts stay together
// at one address when it is returned. End must come after the last Add and before Finish.
std::unique_ptr<Grouped> Group(std::span<const Aplikace> apps) {
  auto grouped = std::make_unique<Grouped>();
  for (const Aplikace& app : apps) grouped->grouping.Add(app, 0x3FFFF);
  grouped->grouping.End();
  std::optional<folding::GroupApps::Folded> folded = grouped->grouping.Finish();
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The next line then
  // leaves with an empty result instead of reading an empty optional.
  EXPECT_TRUE(folded.has_value());
  if (!folded) return grouped;
  grouped->apps2 = std::move(folded->apps2);
  // The lines come as runs: a kOctavia run with first 0 and count 2 becomes "0 octavia" and "1
  // octavia". An accord run repeats the same line without a number.
  for (const folding::DiagnosticRun& run : folded->lines) {
    for (std::size_t k = 0; k < run.count; ++k) {
      grouped->lines += run.kind == folding::Diagnostic::kOctavia ? std::to_string(run.first + k) + " octavia\n"
                                                                  : std::string("accord\n");
    }
  }
  return grouped;
}

// Two records made with the same model have equal keys. The fields are views, so the arguments
// must outlive the record; the tests pass string literals.
Aplikace App(std::string_view model, std::string_view year, std::string_view notes = "") {
  Aplikace app;
  app.Type = "T";
  app.Year = year;
  app.Make = "Make";
  app.Model = model;
  app.PartNumber = "P1";
  app.PartDescription = "Filter";
  app.AppType = "Automotive";
  app.EngineSize = "1.6";
  app.Notes = notes;
  return app;
}

TEST(MakeApp2Test, FoldsYearsByteWise) {
  struct Case {
    std::vector<std::string_view> years;
    std::string min, max, all;
  };
  // Years compare as text, so "1000" sorts before "999" and is the smallest. Duplicates are
  // dropped, and an empty year sorts first and stays in the list, which gives "|2001".
  const Case cases[] = {
      {{"2005", "2005", "2006"}, "2005", "2006", "2005|2006"},
      {{"2010", "2008", "2009"}, "2008", "2010", "2008|2009|2010"},
      {{"999", "1000"}, "1000", "999", "1000|999"},
      {{"", "2001"}, "", "2001", "|2001"},
      {{""}, "", "", ""},
      {{"2012", "2010", "2011", "2010"}, "2010", "2012", "2010|2011|2012"},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> years = c.years;
    // The record's own year "x" appears in none of the results: a list that isn't empty replaces
    // it.
    Aplikace2 folded = MakeApp2(App("M", "x"), years);
    EXPECT_EQ(folded.MinYear, c.min);
    EXPECT_EQ(folded.MaxYear, c.max);
    EXPECT_EQ(folded.AllYears, c.all);
  }
  // With no years listed, the record's own year is used for all three fields.
  std::vector<std::string_view> none;
  Aplikace2 alone = MakeApp2(App("M", "1999"), none);
  EXPECT_EQ(alone.AllYears, "1999");
  EXPECT_EQ(alone.MinYear, "1999");
}

// The last A has the key of the first two, but B stands between them, so it starts a third group.
TEST(GroupAppsTest, GroupsConsecutiveEqualKeysOnly) {
  std::vector<Aplikace> apps = {App("A", "2001", "a"), App("A", "2002", "b"), App("B", "2003"), App("A", "2004", "c")};
  const auto grouped = Group(apps);
  const folding::RecordList& apps2 = grouped->apps2;
  ASSERT_EQ(apps2.size(), 3u);
  EXPECT_EQ(apps2[0].Model, "A");
  EXPECT_EQ(apps2[0].AllYears, "2001|2002");
  EXPECT_EQ(apps2[0].Notes, "b");  // fields outside the key come from the last row
  EXPECT_EQ(apps2[1].Model, "B");
  EXPECT_EQ(apps2[2].AllYears, "2004");
  EXPECT_EQ(apps2[2].Notes, "c");
}

TEST(GroupAppsTest, EveryKeyFieldSplitsGroupsAndOthersDoNot) {
  using Field = std::string_view Aplikace::*;
  // Together the two lists hold all the fields but Year. Year differs between the two rows in
  // every case, and the second list still gives one group, so Year is outside the key as well.
  const Field key_fields[] = {&Aplikace::AppType,   &Aplikace::PartDescription, &Aplikace::PartNumber,
                              &Aplikace::Model,     &Aplikace::EngineType2,     &Aplikace::EngineIntake,
                              &Aplikace::EngineSize};
  for (Field field : key_fields) {
    std::vector<Aplikace> apps = {App("Octa", "2001"), App("Octa", "2002")};
    apps[1].*field = "other ";
    EXPECT_EQ(Group(apps)->apps2.size(), 2u);
  }
  const Field other_fields[] = {
      &Aplikace::Type,  &Aplikace::Make,      &Aplikace::EngineType,    &Aplikace::Brand, &Aplikace::ProductNoPrefix,
      &Aplikace::Notes, &Aplikace::AppNumber, &Aplikace::CarbExemption, &Aplikace::AAIA,  &Aplikace::CarbEoNumber};
  for (Field field : other_fields) {
    std::vector<Aplikace> apps = {App("Octa", "2001"), App("Octa", "2002")};
    apps[1].*field = "other";
    EXPECT_EQ(Group(apps)->apps2.size(), 1u);
  }
  // Case and a trailing space make different keys.
  std::vector<Aplikace> apps = {App("Fabia", "1"), App("Fabia ", "2"), App("fabia", "3")};
  EXPECT_EQ(Group(apps)->apps2.size(), 3u);
}

TEST(GroupAppsTest, NoRecordsGiveNoGroupsAndNothingPrecedesTheFirst) {
  EXPECT_TRUE(Group({})->apps2.empty());
  // A blank record has an empty key, which must open a group like any other and not be taken for
  // the state before the first record.
  Aplikace blank;
  std::vector<Aplikace> apps = {blank, App("A", "2001")};
  const auto grouped = Group(apps);
  const folding::RecordList& apps2 = grouped->apps2;
  ASSERT_EQ(apps2.size(), 2u);
  EXPECT_EQ(apps2[0].Model, "");
  EXPECT_EQ(apps2[1].Model, "A");
}

// The number is the record's index among all records, so 5 follows 1. Record 3 gives no line
// because its model is in lower case.
TEST(GroupAppsTest, LogsOctaviaAndAccordLinesInRecordOrder) {
  std::vector<Aplikace> apps = {App("Octavia", "2001"), App("Octavia", "2002"), App("Accord", "2003"),
                                App("octavia", "2004"), App("Accord", "2005"),  App("Octavia", "2006")};
  apps[4].AppType = "automotive";  // lower case: not logged
  EXPECT_EQ(Group(apps)->lines, "0 octavia\n1 octavia\naccord\n5 octavia\n");
}

}  // namespace
