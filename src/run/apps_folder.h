// The rows of the first sheet folded as they are read: the run's bridge from
// the workbook reader's rows to the folding's records, and the logging of
// the folding's diagnostic lines.
//
// Takes the rows a sheet reading delivers, one at a time; every row after the
// first (the header) is a data row, made into an Aplikace from columns A to R
// and handed to folding::GroupApps, with the texts that come from the
// shared-string table marked as lasting. A row's texts are needed during its
// call and the next row's (as a sheet reading keeps them), the last row's
// until EndOfRows; they are read within those calls only. Finish logs the
// diagnostic lines, in sheet order, and gives back the folded records; the
// lines of a reading that fails or starts again never appear. Never writes
// the output file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "folding/grouping.h"
#include "folding/record_list.h"
#include "workbook/sheet.h"

namespace run {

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
  std::size_t rows() const { return grouping_.records(); }

  // After EndOfRows: logs the diagnostic lines of all records in sheet order
  // and gives back the folded records, whose texts stay valid as long as
  // this folder and the workbook that gave the rows. Nothing, and no line
  // logged, when the rows have not ended (the reading failed).
  std::optional<folding::RecordList> Finish();

 private:
  bool past_header_ = false;
  folding::GroupApps grouping_;
};

// Logs the lines of `runs` one by one, in order: "INDEX octavia" or "accord".
void LogDiagnosticLines(std::span<const folding::DiagnosticRun> runs);

}  // namespace run
