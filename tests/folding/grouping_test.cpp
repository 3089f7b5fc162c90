/*
 * Checks folding on records built in memory, with no workbook or process involved. MakeApp2 turns
 * one record and a list of years into an output record, and GroupApps does this for each run of
 * consecutive records with equal keys, logging certain models on standard error as it goes. The
 * tests pin down how years are ordered, which fields belong to the key, and what is logged.
 */
#include "folding/grouping.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The fields are string views, so the texts passed in must outlive the record; the calls here pass
// literals.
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
  // Years compare as text, not as numbers: "1000" comes before "999" because '1' is less than '9'.
  // An empty year sorts first and keeps its place, which gives "|2001".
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
    // The record's own year "x" must not show in any result, since the list of years takes its
    // place.
    Aplikace2 folded = MakeApp2(App("M", "x"), years);
    EXPECT_EQ(folded.MinYear, c.min);
    EXPECT_EQ(folded.MaxYear, c.max);
    EXPECT_EQ(folded.AllYears, c.all);
  }
  // With an empty list the record's own year is used instead.
  std::vector<std::string_view> none;
  Aplikace2 alone = MakeApp2(App("M", "1999"), none);
  EXPECT_EQ(alone.AllYears, "1999");
  EXPECT_EQ(alone.MinYear, "1999");
}

TEST(GroupAppsTest, GroupsConsecutiveEqualKeysOnly) {
  std::vector<Aplikace> apps = {App("A", "2001", "a"), App("A", "2002", "b"), App("B", "2003"),
                                App("A", "2004", "c")};
  std::vector<Aplikace2> apps2 = GroupApps(apps);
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
  // Pointers to members let one loop change a single field at a time. The year differs within each
  // pair as well, and by the second list it does not split a group.
  const Field key_fields[] = {&Aplikace::AppType, &Aplikace::PartDescription, &Aplikace::PartNumber,
                              &Aplikace::Model, &Aplikace::EngineType2, &Aplikace::EngineIntake,
                              &Aplikace::EngineSize};
  for (Field field : key_fields) {
    std::vector<Aplikace> apps = {App("Octa", "2001"), App("Octa", "2002")};
    apps[1].*field = "other ";
    EXPECT_EQ(GroupApps(apps).size(), 2u);
  }
  const Field other_fields[] = {&Aplikace::Type, &Aplikace::Make, &Aplikace::EngineType, &Aplikace::Brand,
                                &Aplikace::ProductNoPrefix, &Aplikace::Notes, &Aplikace::AppNumber,
                                &Aplikace::CarbExemption, &Aplikace::AAIA, &Aplikace::CarbEoNumber};
  for (Field field : other_fields) {
    std::vector<Aplikace> apps = {App("Octa", "2001"), App("Octa", "2002")};
    apps[1].*field = "other";
    EXPECT_EQ(GroupApps(apps).size(), 1u);
  }
  // Case and a trailing space make different keys.
  std::vector<Aplikace> apps = {App("Fabia", "1"), App("Fabia ", "2"), App("fabia", "3")};
  EXPECT_EQ(GroupApps(apps).size(), 3u);
}

TEST(GroupAppsTest, NoRecordsGiveNoGroupsAndNothingPrecedesTheFirst) {
  EXPECT_TRUE(GroupApps(std::span<const Aplikace>()).empty());
  EXPECT_TRUE(GroupApps(std::deque<Aplikace>()).empty());
  // A blank record has an empty key but is still a group. Were the first record compared with an
  // empty starting key, it would seem to continue a group that never began.
  Aplikace blank;
  std::vector<Aplikace> apps = {blank, App("A", "2001")};
  std::vector<Aplikace2> apps2 = GroupApps(apps);
  ASSERT_EQ(apps2.size(), 2u);
  EXPECT_EQ(apps2[0].Model, "");
  EXPECT_EQ(apps2[1].Model, "A");
}

TEST(GroupAppsTest, LogsOctaviaAndAccordLinesInRecordOrder) {
  // The number logged is the position among all records, so the unlogged ones at 3 and 4 still
  // count and the last line says 5. The model must match in case: "octavia" is passed over.
  std::vector<Aplikace> apps = {App("Octavia", "2001"), App("Octavia", "2002"), App("Accord", "2003"),
                                App("octavia", "2004"), App("Accord", "2005"), App("Octavia", "2006")};
  apps[4].AppType = "automotive";  // lower case: not logged
  testing::internal::CaptureStderr();
  GroupApps(apps);
  std::string logged = testing::internal::GetCapturedStderr();
  std::string without_times = std::regex_replace(logged, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )"), "");
  EXPECT_EQ(without_times, "0 octavia\n1 octavia\naccord\n5 octavia\n");
}

}  // namespace
