// yearloom <input.xlsx> <output.csv>
//
// The run sequence: check the arguments, read the first sheet of the workbook
// whole, mapping its data rows to records and folding them into groups as
// they come, and only then open and write the output file. Every failure ends
// the run through AbortRun.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "csvout/csv_writer.h"
#include "diagnostics.h"
#include "folding/grouping.h"
#include "folding/records.h"
#include "folding/row_mapping.h"
#include "workbook/package.h"
#include "workbook/sheet.h"

namespace {

template <class T>
T Take(Result<T> result) {
  if (!result) AbortRun(result.error().message);
  return std::move(result).value();
}

// The whole run in its fixed order, stage by stage, so that it reads as the
// sequence it is.
int Run(const std::vector<std::string>& arguments) {
  std::optional<TraceScope> stage;
  stage.emplace("stage: argument check");
  if (arguments.size() < 3) {
    LogLine({"yearloom <input.xlsx> <output.csv>"});
    AbortRun("not enough arguments");
  }
  const std::string& in_file_name = arguments[1];
  const std::string& out_file_name = arguments[2];

  stage.reset();
  stage.emplace("stage: input");
  const std::unique_ptr<workbook::Workbook> opened = [&] {
    TraceScope operation("operation: OpenWorkbook");
    return Take(workbook::OpenWorkbook(in_file_name));
  }();
  workbook::Workbook& workbook = *opened;
  std::vector<std::string> sheet_names = workbook::ListSheets(workbook);
  if (sheet_names.empty()) AbortRun("workbook has no sheets");
  // Reading the sheet's rows, mapping them to records and folding those go
  // together, row by row; nothing else happens before the whole sheet is in.
  AppsFolder folder;
  const bool read = [&] {
    TraceScope operation("operation: ReadSheetRows");
    Result<void> result = workbook::ReadSheetRowsInto(workbook, sheet_names.front(), folder);
    // The sheet's member was checked as it was read, not at opening; when it
    // fails its checks, the opening is what failed, as it would have had it
    // checked the member itself.
    if (!result && workbook.CheckDeferredMember()) AbortRun(result.error().message);
    return result.ok();
  }();
  if (!read) {
    TraceScope operation("operation: OpenWorkbook");
    AbortRun(workbook.CheckDeferredMember().error().message);
  }
  // The records view only the folder's texts and the shared strings from
  // here on.
  workbook.ReleasePackage();

  stage.reset();
  stage.emplace("stage: mapping and folding");
  RecordList apps2 = folder.Finish();

  stage.reset();
  stage.emplace("stage: output");
  platform::OutputFile out_file = [&] {
    TraceScope operation("operation: OpenOutFile");
    return Take(csvout::OpenOutFile(out_file_name));
  }();
  SetAbortCleanup([&out_file] { out_file.Close(); });
  {
    TraceScope operation("operation: WriteAppsCsv");
    if (Result<void> written = csvout::WriteAppsCsv(apps2, out_file); !written) {
      AbortRun(written.error().message);
    }
  }
  LogLine({folder.rows()});

  stage.reset();
  stage.emplace("stage: end");
  SetAbortCleanup(nullptr);
  out_file.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  EndRunWhenMemoryRunsOut();
  return Run(platform::CommandLineArguments(argc, argv));
}
