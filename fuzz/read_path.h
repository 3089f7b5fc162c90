// The tool's whole reading path for the workbook fuzz targets: open the
// workbook from bytes, stream its first sheet into folded records as the run
// does (every cell text touched on the way), then read the same sheet again
// keeping every row and record, fold those with the reference GroupApps, and once more
// whole, and check that all readings agree. Last, the sheet is read both
// ways, in order and in parallel in small stretches (their size taken from
// the input), which must give the same rows, texts, end and message.
//
// Takes the workbook's bytes; gives back nothing. Errors are the expected
// outcome for most inputs and end the path quietly; only a crash, a
// sanitizer report, a hang, runaway memory or two readings that disagree
// (a trap) count as findings.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folding/records.h"
#include "reference/grouping.h"
#include "reference/sheet_rows.h"
#include "reference/workbooks.h"
#include "run/apps_folder.h"
#include "workbook/package.h"
#include "workbook/parallel_rows.h"
#include "workbook/sheet.h"

namespace fuzzing {

// Maps rows after the first to records as the run does, and keeps a copy of
// every row's texts for the comparison with the whole reading.
class RecordingSink : public workbook::RowSink {
 public:
  void Row(std::span<const workbook::SheetCell> cells) override {
    std::vector<std::string> copy;
    copy.reserve(cells.size());
    for (const workbook::SheetCell& cell : cells) copy.emplace_back(cell.text);
    rows.push_back(std::move(copy));
    mapping_.Row(cells);
  }

  void Restart() override {
    rows.clear();
    mapping_.Restart();
  }

  std::vector<std::vector<std::string>> rows;
  std::deque<folding::Aplikace> apps;

 private:
  reference::AppsFromRows mapping_{apps};
};

// Every call a sink receives, as text, forgotten on Restart as the run's
// sink forgets it.
class CallLog : public workbook::RowSink {
 public:
  void Row(std::span<const workbook::SheetCell> cells) override {
    std::string row;
    for (const workbook::SheetCell& cell : cells) {
      row += std::to_string(cell.position);
      row += cell.shared ? 's' : 'o';
      row += std::to_string(cell.text.size());
      row += ':';
      row += cell.text;
    }
    rows.push_back(std::move(row));
  }
  void EndOfRows() override { ended = true; }
  void Restart() override {
    rows.clear();
    ended = false;
  }

  std::vector<std::string> rows;
  bool ended = false;
};

// The sheet read in order and in parallel, stretches of `chunk_bytes` on
// three workers: the same calls, the same outcome.
inline void CompareRoads(workbook::Workbook& book, const std::string& name, std::size_t chunk_bytes) {
  CallLog in_order;
  Result<void> first = workbook::ReadSheetRowsInOrder(book, name, in_order);
  workbook::ParallelOptions options;
  options.workers = 3;
  options.chunk_bytes = chunk_bytes;
  CallLog parallel;
  Result<void> second = workbook::ReadSheetRowsParallel(book, name, parallel, options);
  if (first.ok() != second.ok()) __builtin_trap();
  if (!first && first.error().message != second.error().message) __builtin_trap();
  if (in_order.ended != parallel.ended || in_order.rows != parallel.rows) __builtin_trap();
}

inline void RunReadPath(std::string_view bytes) {
  Result<std::unique_ptr<workbook::Workbook>> opened = reference::OpenWorkbookBytes(std::string(bytes));
  if (!opened) return;
  workbook::Workbook& book = *opened.value();
  std::vector<std::string> names = workbook::ListSheets(book);
  if (names.empty()) return;

  // Stretches from one byte (every row element its own) to a few hundred.
  CompareRoads(book, names.front(), 1 + bytes.size() % 251);

  // As the run reads: rows folded as they come, no text kept past its row.
  run::AppsFolder folder;
  Result<void> folded = workbook::ReadSheetRowsInto(book, names.front(), folder);
  if (!folded) (void)book.CheckDeferredMember();

  // Every row and record kept, then folded at once: the same records.
  folding::TextArena texts;
  RecordingSink sink;
  Result<void> streamed = reference::ReadSheetRowsInto(book, names.front(), texts, sink);
  if (folded.ok() != streamed.ok()) __builtin_trap();
  if (!streamed) {
    if (folded.error().message != streamed.error().message) __builtin_trap();
  } else {
    const folding::RecordList apps2 = *folder.Finish();
    const std::vector<folding::Aplikace2> grouped = reference::GroupApps(sink.apps);
    if (folder.rows() != sink.apps.size() || apps2.size() != grouped.size()) __builtin_trap();
    for (std::size_t i = 0; i < apps2.size(); ++i) {
      if (folding::Aplikace2Fields(apps2[i]) != folding::Aplikace2Fields(grouped[i])) __builtin_trap();
    }
  }

  // The second reading of the same workbook must deliver the same rows: the
  // parts loaded once and the members inflated again must not drift.
  Result<reference::SheetRows> whole = reference::ReadSheetRows(book, names.front());
  if (streamed.ok() != whole.ok()) __builtin_trap();
  if (!whole) {
    if (whole.error().message != streamed.error().message) __builtin_trap();
    return;
  }
  const reference::SheetRows& rows = whole.value();
  if (rows.size() != sink.rows.size()) __builtin_trap();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::span<const workbook::SheetCell> row = rows.Row(i);
    if (row.size() != sink.rows[i].size()) __builtin_trap();
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (row[k].text != sink.rows[i][k]) __builtin_trap();
    }
  }
}

}  // namespace fuzzing
