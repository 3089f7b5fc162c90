// Reading the first sheet of a workbook file: the run's one road through the
// workbook reader.
//
// Takes the workbook's path and a RowSink. Opens the workbook (OpenWorkbook),
// takes the first name of its sheet list (ListSheets), reads that sheet's rows
// into the sink (ReadSheetRowsInto) and lets go of the file. Gives back a
// FirstSheet, which keeps what the delivered rows' shared texts view, or one
// error whose `operation` names the operation that failed:
// - "OpenWorkbook": the file, the package, the layout parts, and every
//   member's checks. The first sheet's member is checked while it is read,
//   so a reading that fails (for whatever reason) on a member that fails its
//   checks is the opening's failure, with the check's message, as if the
//   opening had checked it.
// - "ReadSheetRows": the rows (sheet name, sheet part, shared strings and
//   content types, damaged rows and cells).
// - none (nullptr) for a workbook without sheets: "workbook has no sheets".
// Never writes anything. After an error the sink holds an unfinished part of
// the rows and has not been told EndOfRows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "result.h"
#include "workbook/package.h"
#include "workbook/sheet.h"

namespace workbook {

inline constexpr char kOpenWorkbookOperation[] = "OpenWorkbook";
inline constexpr char kReadSheetRowsOperation[] = "ReadSheetRows";

// What a reading of the first sheet leaves: the workbook without its file
// (its shared strings, which the rows' shared texts view, stay valid as long
// as this object). No part can be read through it.
class FirstSheet {
 public:
  explicit FirstSheet(std::unique_ptr<Workbook> workbook);

 private:
  std::unique_ptr<Workbook> workbook_;
};

// Told the name of each operation as it starts, and nullptr as it ends, so
// that a caller can name the operation under way should the run end inside
// it (as it does when memory runs out).
using OperationStarted = std::function<void(const char* operation)>;

Result<FirstSheet> ReadFirstSheet(const std::string& path, RowSink& sink, const OperationStarted& started = {});

// The same over the workbook file's bytes as `archive` gives them.
Result<FirstSheet> ReadFirstSheet(std::shared_ptr<const container::ByteSource> archive, RowSink& sink,
                                  const OperationStarted& started = {});

}  // namespace workbook
