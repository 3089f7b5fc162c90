// Mapping the rows of a sheet to input records as they are read, and folding
// them as they come.
//
// Takes the rows a sheet reading delivers, one at a time; every row after the
// first (the header) is a data row, made into an Aplikace from columns A to
// R. AppsFromRows keeps every record (its texts must outlive the reading: an
// arena and the workbook's shared strings). AppsFolder keeps none: it folds
// each record into the open group at once, so that what it holds grows with
// the folded output, not with the sheet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folding/grouping.h"
#include "folding/record_list.h"
#include "folding/records.h"
#include "workbook/sheet.h"

// Cells of a data row that the records use: columns A to R.
inline constexpr std::size_t kRecordColumns = 18;

class AppsFromRows : public workbook::RowSink {
 public:
  explicit AppsFromRows(std::deque<Aplikace>& apps) : apps_(apps) {}

  void Row(std::span<const workbook::SheetCell> cells) override;
  void Restart() override;

 private:
  std::deque<Aplikace>& apps_;
  bool past_header_ = false;
};

// Folds the data rows as they arrive into the same records, in the same
// order, as GroupApps over all of them, and logs the same diagnostic lines,
// but only when Finish is called after EndOfRows: the lines of a reading that
// fails or starts again never appear. A row's texts are needed during its
// call and the next row's (as a sheet reading keeps them), the last row's
// until EndOfRows: the open group's last row stays a view until the group or
// the rows end. Those views are read only within the calls of the reading
// (Row, EndOfRows), never after it: so a reading that fails and frees its
// texts leaves nothing here that points at them. What is kept: the open
// group's last record and its distinct years, the folded records, the texts
// they hold (those from the shared-string table as views, the others copied
// once), and the diagnostic lines to come, with runs of them counted rather
// than listed.
class AppsFolder : public workbook::RowSink {
 public:
  AppsFolder() = default;
  // The folded records view texts held here.
  AppsFolder(const AppsFolder&) = delete;
  AppsFolder& operator=(const AppsFolder&) = delete;
  AppsFolder(AppsFolder&&) = delete;
  AppsFolder& operator=(AppsFolder&&) = delete;

  void Row(std::span<const workbook::SheetCell> cells) override;
  // Ends the last group, copying the texts of the last row that it needs.
  void EndOfRows() override;
  // Forgets every row, record and line: the reading starts again.
  void Restart() override;

  // Data rows mapped so far: every row after the header, blank ones too.
  std::size_t rows() const { return rows_; }

  // After EndOfRows: logs the diagnostic lines of all records in sheet order
  // and gives back the folded records, whose texts stay valid as long as
  // this folder and the workbook that gave the rows. Nothing, and no line
  // logged, when the rows have not ended (the reading failed).
  std::optional<RecordList> Finish();

 private:
  // A run of diagnostic lines: `count` Octavia lines for consecutive
  // records from `first` on, or `count` Accord lines.
  struct Lines {
    Diagnostic kind;
    std::size_t first;
    std::size_t count;
  };
  struct YearText {
    std::size_t offset;
    std::size_t size;
  };

  void Note(Diagnostic kind, std::size_t index);
  void AddYear(std::string_view year);
  // Sorts the open group's years and drops their repeats, so that a group of
  // many rows holds each year once (MakeApp2 sorts them in any case).
  void CompactYears();
  void CloseGroup();

  bool past_header_ = false;
  std::size_t rows_ = 0;

  bool open_ = false;
  bool ended_ = false;  // EndOfRows came
  // The open group's last row: views of the reading's texts (bit i of
  // last_shared_ set: column i is a shared text), valid only during the
  // reading's calls.
  Aplikace last_app_;
  uint32_t last_shared_ = 0;
  std::string year_text_;
  std::vector<YearText> years_;
  std::size_t compacted_years_ = 0;  // years left after the last compaction
  std::string year_scratch_;
  std::vector<std::string_view> year_views_;

  RecordList apps2_;
  workbook::TextArena texts_;
  std::vector<Lines> lines_;
};
