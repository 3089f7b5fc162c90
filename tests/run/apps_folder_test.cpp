#include "run/apps_folder.h"

#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "folding/records.h"
#include "reference/grouping.h"

namespace {

using folding::Aplikace;
using folding::Aplikace2;
using folding::MakeApp;
using folding::RecordList;
using run::AppsFolder;

using Row = std::vector<std::string>;  // the texts of columns A to R; fewer for a short row

// Hands rows to a sink the way a sheet reading does: the texts lie in two
// buffers taken in turn, each overwritten as soon as the row after its own is
// done (both after EndOfRows), so a view kept past its time shows as
// garbage. Texts of shared columns come from a table that stays.
class Feeder {
 public:
  explicit Feeder(uint32_t shared_columns) : shared_columns_(shared_columns) {}

  void Feed(workbook::RowSink& sink, const Row& row) {
    std::vector<workbook::SheetCell> cells;
    std::string& buffer = buffers_[next_];
    buffer.clear();
    for (std::size_t i = 0; i < row.size(); ++i) buffer += row[i];
    std::size_t at = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i].empty()) continue;
      const auto position = static_cast<uint32_t>(i);
      if ((shared_columns_ >> i & 1) != 0) {
        table_.push_back(row[i]);
        cells.push_back(workbook::SheetCell{position, table_.back(), true});
      } else {
        cells.push_back(workbook::SheetCell{position, std::string_view(buffer).substr(at, row[i].size())});
      }
      at += row[i].size();
    }
    sink.Row(cells);
    next_ ^= 1;
    Overwrite(buffers_[next_]);
  }

  void End(workbook::RowSink& sink) {
    sink.EndOfRows();
    for (std::string& buffer : buffers_) Overwrite(buffer);
  }

  // Whether `text` is a view of a text of the table.
  bool InTable(std::string_view text) const {
    for (const std::string& kept : table_) {
      if (kept.data() == text.data() && kept.size() == text.size()) return true;
    }
    return false;
  }

 private:
  static void Overwrite(std::string& buffer) { buffer.assign(buffer.size(), '#'); }

  uint32_t shared_columns_;
  std::string buffers_[2];
  std::size_t next_ = 0;
  std::deque<std::string> table_;
};

// A data row with the key fields (D, G, I, K, M, N, O) from `key` and the
// year and notes given.
Row Data(const std::string& key, const std::string& year, const std::string& notes = "",
         const std::string& model = "") {
  Row row(18);
  row[0] = "Type " + notes;
  row[1] = year;
  row[3] = model.empty() ? "Model " + key : model;
  row[6] = "P" + key;
  row[8] = "Description " + key;
  row[9] = notes;
  row[10] = "Automotive";
  row[12] = "1.6";
  row[16] = notes.empty() ? "" : "AAIA" + notes;
  return row;
}

std::string WithoutTimes(const std::string& logged) {
  return std::regex_replace(logged, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )"), "");
}

// Every field of every record the folder gives, in order, with the lines it
// logs; and the same for GroupApps over all records kept whole.
struct Folded {
  std::vector<std::vector<std::string>> records;
  std::string logged;
  std::size_t rows = 0;
};

template <class Records>
std::vector<std::vector<std::string>> Fields(const Records& apps2) {
  std::vector<std::vector<std::string>> records;
  for (const Aplikace2& app : apps2) {
    std::vector<std::string> fields;
    for (std::string_view field : Aplikace2Fields(app)) fields.emplace_back(field);
    records.push_back(std::move(fields));
  }
  return records;
}

Folded ByFolder(const std::vector<Row>& rows, uint32_t shared_columns) {
  Feeder feeder(shared_columns);
  AppsFolder folder;
  Folded folded;
  testing::internal::CaptureStderr();
  for (const Row& row : rows) feeder.Feed(folder, row);
  feeder.End(folder);
  // Nothing is logged before the folding step.
  const std::string early = testing::internal::GetCapturedStderr();
  EXPECT_EQ(early, "");
  testing::internal::CaptureStderr();
  RecordList apps2 = folder.Finish().value();
  folded.logged = WithoutTimes(testing::internal::GetCapturedStderr());
  folded.records = Fields(apps2);
  folded.rows = folder.rows();
  return folded;
}

Folded ByGroupApps(const std::vector<Row>& rows) {
  std::deque<Row> kept(rows.begin(), rows.end());
  std::deque<Aplikace> apps;
  for (std::size_t r = 1; r < kept.size(); ++r) {
    std::vector<std::string_view> texts(kept[r].begin(), kept[r].end());
    apps.push_back(MakeApp(texts));
  }
  Folded folded;
  testing::internal::CaptureStderr();
  std::vector<Aplikace2> apps2 = reference::GroupApps(apps);
  folded.logged = WithoutTimes(testing::internal::GetCapturedStderr());
  folded.records = Fields(apps2);
  folded.rows = apps.size();
  return folded;
}

TEST(AppsFolderTest, FoldsAsGroupAppsDoesWhateverTheRowsAndTheirTexts) {
  const Row header = {"Type", "Year", "Make", "Model"};
  std::vector<std::vector<Row>> cases;
  cases.push_back({});
  cases.push_back({header});
  cases.push_back({header, Data("a", "2001", "x")});
  // Groups of one, of several, a key met again later, blank and short rows.
  cases.push_back({header, Data("a", "2001", "1"), Data("a", "2002", "2"), Data("b", "2002", "3"), Row{}, Row{},
                   Data("a", "2005", "4"), Row{"Short", "2000"}, Data("a", "", "5"), Data("a", "1999")});
  // Cells beyond column R, which the records leave out, with and without
  // gaps before them.
  {
    Row wide = Data("w", "2003", "x");
    wide.resize(21, "beyond");
    Row gaps = Data("w", "2004");  // column R empty
    gaps.resize(25);
    gaps[24] = "far";
    cases.push_back({header, wide, gaps, Data("w", "2005")});
  }
  // Octavia and Accord lines: runs, gaps, an Accord of another type.
  {
    std::vector<Row> rows = {header};
    for (int i = 0; i < 40; ++i) {
      std::string model = i % 7 < 3 ? "Octavia" : i % 7 < 5 ? "Accord" : "Fabia";
      Row row = Data(std::to_string(i / 5), std::to_string(2000 + i % 3), std::to_string(i), model);
      if (i == 12) row[10] = "automotive";
      rows.push_back(row);
    }
    cases.push_back(rows);
  }
  // One group of many rows whose years repeat, in no order, with texts that
  // need quoting and texts beyond ASCII.
  {
    std::vector<Row> rows = {header};
    for (int i = 0; i < 3000; ++i) {
      rows.push_back(Data("big", std::to_string(1900 + (i * 37) % 211), i % 2 ? "Note, \"quoted\" ž" : ""));
    }
    rows.push_back(Data("other", "2020"));
    cases.push_back(rows);
  }
  for (const std::vector<Row>& rows : cases) {
    const Folded expected = ByGroupApps(rows);
    for (uint32_t shared : {0u, 0x3FFFFu, 0x155u, 0x2A0Au}) {
      const Folded folded = ByFolder(rows, shared);
      EXPECT_EQ(folded.records, expected.records) << rows.size() << " rows, shared " << shared;
      EXPECT_EQ(folded.logged, expected.logged);
      EXPECT_EQ(folded.rows, expected.rows);
    }
  }
}

TEST(AppsFolderTest, KeepsSharedTextsAsViews) {
  Feeder feeder(1u << 3 | 1u << 9);  // Model and Notes from the table
  AppsFolder folder;
  feeder.Feed(folder, {"header"});
  feeder.Feed(folder, Data("a", "2001", "n1"));
  feeder.Feed(folder, Data("a", "2002", "n2"));
  feeder.End(folder);
  RecordList apps2 = folder.Finish().value();
  ASSERT_EQ(apps2.size(), 1u);
  // The views point where the table holds the texts of the group's last row;
  // the other texts are copies.
  EXPECT_EQ(apps2[0].Notes, "n2");
  EXPECT_TRUE(feeder.InTable(apps2[0].Notes));
  EXPECT_TRUE(feeder.InTable(apps2[0].Model));
  EXPECT_FALSE(feeder.InTable(apps2[0].PartNumber));
  EXPECT_EQ(apps2[0].AllYears, "2001|2002");
}

TEST(AppsFolderTest, ARestartForgetsEverythingBefore) {
  Feeder feeder(0);
  AppsFolder folder;
  feeder.Feed(folder, {"header"});
  feeder.Feed(folder, Data("a", "2001", "", "Octavia"));
  feeder.Feed(folder, Data("b", "2002", "", "Accord"));
  folder.Restart();
  testing::internal::CaptureStderr();
  feeder.Feed(folder, {"header again"});
  feeder.Feed(folder, Data("c", "2003"));
  feeder.End(folder);
  RecordList apps2 = folder.Finish().value();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(apps2.size(), 1u);
  EXPECT_EQ(apps2[0].Model, "Model c");
  EXPECT_EQ(apps2[0].AllYears, "2003");
  EXPECT_EQ(folder.rows(), 1u);
}

}  // namespace

namespace {

TEST(AppsFolderTest, ARowsReadingThatFailedLeavesNothingToFinish) {
  // The rows' texts go with the reading that failed before its rows ended;
  // the folder must neither read them nor log the lines of those rows.
  AppsFolder folder;
  {
    Feeder feeder(0);
    feeder.Feed(folder, {"header"});
    feeder.Feed(folder, Data("a", "2001", "", "Octavia"));
    feeder.Feed(folder, Data("a", "2002"));
    feeder.Feed(folder, Data("b", "2003"));
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(folder.Finish().has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
