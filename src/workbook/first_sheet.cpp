/*
 * Opens a workbook, reads its first listed sheet into the sink and returns the workbook with its
 * package released. The two public overloads differ only in the opener they pass to one shared
 * routine, which reports operations as they start and names the one at fault in its errors.
 */
#include "workbook/first_sheet.h"

#include <utility>
#include <vector>

namespace workbook {

FirstSheet::FirstSheet(std::unique_ptr<Workbook> workbook) : workbook_(std::move(workbook)) {
  workbook_->ReleasePackage();
}

namespace {

template <class Open>
Result<FirstSheet> ReadWith(Open open, RowSink& sink, const OperationStarted& started) {
  // Calling an empty std::function throws, and the callback is empty by default, so it is tested
  // first.
  const auto start = [&started](const char* operation) {
    if (started) started(operation);
  };
  start(kOpenWorkbookOperation);
  Result<std::unique_ptr<Workbook>> opened = open();
  if (!opened) return Error{std::move(opened).error().message, kOpenWorkbookOperation};
  std::unique_ptr<Workbook> workbook = std::move(opened).value();
  start(nullptr);
  const std::vector<std::string> sheet_names = ListSheets(*workbook);
  if (sheet_names.empty()) return Error{"workbook has no sheets"};
  start(kReadSheetRowsOperation);
  if (Result<void> read = ReadSheetRowsInto(*workbook, sheet_names.front(), sink); !read) {
    // The member's checks belong to the opening: when they fail, the
    // opening is what failed, whatever stopped the reading.
    if (Result<void> checked = workbook->CheckDeferredMember(); !checked) {
      return Error{std::move(checked).error().message, kOpenWorkbookOperation};
    }
    return Error{std::move(read).error().message, kReadSheetRowsOperation};
  }
  start(nullptr);
  // The constructor releases the package, so this has to follow the last read from the workbook.
  return FirstSheet(std::move(workbook));
}

}  // namespace

Result<FirstSheet> ReadFirstSheet(const std::string& path, RowSink& sink, const OperationStarted& started) {
  return ReadWith([&path] { return OpenWorkbook(path); }, sink, started);
}

Result<FirstSheet> ReadFirstSheet(std::shared_ptr<const container::ByteSource> archive, RowSink& sink,
                                  const OperationStarted& started) {
  // Moves the pointer out through the reference capture, so this opener works for one call only;
  // ReadWith makes exactly one.
  return ReadWith([&archive] { return OpenWorkbookSource(std::move(archive)); }, sink, started);
}

}  // namespace workbook
