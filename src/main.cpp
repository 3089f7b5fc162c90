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
#include "folding/record_list.h"
#include "run/apps_folder.h"
#include "workbook/first_sheet.h"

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
  // Reading the sheet's rows, mapping them to records and folding those go
  // together, row by row; nothing else happens before the whole sheet is in.
  // The records view only the folder's texts and the kept shared strings.
  run::AppsFolder folder;
  std::optional<workbook::FirstSheet> kept;
  {
    std::string operation_line;  // "operation: NAME" of the reading's operation under way
    TraceScope reading_operation(nullptr);
    const auto name_operation = [&](const char* name) {
      operation_line = name != nullptr ? std::string("operation: ") + name : std::string();
      reading_operation.Replace(name != nullptr ? operation_line.c_str() : nullptr);
    };
    Result<workbook::FirstSheet> read = workbook::ReadFirstSheet(in_file_name, folder, name_operation);
    if (!read) {
      // The error names the operation that failed, which need not be the
      // one under way last: a sheet member failing its checks fails the
      // opening.
      name_operation(read.error().operation);
      AbortRun(read.error().message);
    }
    kept.emplace(std::move(read).value());
  }

  stage.reset();
  stage.emplace("stage: mapping and folding");
  std::optional<folding::RecordList> folded = folder.Finish();
  if (!folded) AbortRun("the rows did not end");
  const folding::RecordList& apps2 = *folded;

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
