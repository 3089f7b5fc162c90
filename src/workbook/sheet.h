// Reading the rows of one sheet as cell texts.
//
// Takes the opened workbook and a sheet name; hands every row from row 1 to
// the last row with a kept cell, each as the list of its kept cells, to a
// RowSink as it is read, or gives back one message text. Streams the sheet
// part piece by piece, never holding it whole: expat reads it afresh when the
// scanner gives up, and the member is read past its sheetData (without
// looking at what follows) when the opening left its checks to this reading.
// Rows are sparse: a cell far to the right costs one entry, not one per
// column before it. Never keeps a row: what outlives a row is the sink's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "result.h"
#include "workbook/package.h"

namespace workbook {

// The last row and column a cell reference may name (row 1,048,576, XFD).
inline constexpr uint32_t kMaxRows = 1'048'576;
inline constexpr uint32_t kMaxColumns = 16'384;
// The longest sheet name, in characters.
inline constexpr std::size_t kMaxSheetNameLength = 31;

// One kept cell: its position in the row's list (0 is column A when nothing
// was appended out of place) and its text. A `shared` text is a view into the
// workbook's shared-string table, valid as long as the workbook.
struct SheetCell {
  uint32_t position;
  std::string_view text;
  bool shared = false;
};

// Receives the rows of a sheet in order as they are read: row 1 first, one
// call per row, an empty span for a row without kept cells, then EndOfRows
// when the reading has ended well. How long cell texts stay valid depends on
// the reading (see ReadSheetRowsInto).
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Row(std::span<const SheetCell> cells) = 0;
  // Every row has been delivered and the reading ended well; the texts of
  // the last row are still valid during this call.
  virtual void EndOfRows() {}
  // Forgets every row received so far: the reading starts again.
  virtual void Restart() = 0;
};

// Reads every row of the sheet called `sheet_name` (letter case ignored in
// every script, as by EqualsIgnoringCase; the first such sheet with a part),
// handing them to `sink` as they come, on the calling thread. A cell text is
// valid during the sink's call for its row and the call for the row after it
// (EndOfRows after the last row), unless it is `shared`: so a sink can
// compare a row with the one before without copying it, and no text lives
// longer than that here. The sheet part is inflated (ahead, on a helper
// thread) and parsed piece by piece and never held whole; when the opening
// left the member's checks to this reading, it is read to its end even past
// its sheetData. The rows are read on the processors the process may run on
// (ReadSheetRowsParallel with its default options); what the sink receives is
// always exactly what ReadSheetRowsInOrder gives it.
// Errors: the four sheet-name messages, "sheet NAME does not exist", the XML
// messages of the sheet, shared-string and content-types parts, "invalid row
// number ..." / "invalid cell reference ..." for damaged rows, and the
// member's own messages (see Workbook::CheckDeferredMember). After an error
// the sink holds an unfinished part of the rows.
Result<void> ReadSheetRowsInto(Workbook& workbook, std::string_view sheet_name, RowSink& sink);

// The same on the calling thread alone (besides the inflating helper): the
// scanner reads the part, and when it gives up, the sink is told Restart and
// expat reads the part from its start.
Result<void> ReadSheetRowsInOrder(Workbook& workbook, std::string_view sheet_name, RowSink& sink);

}  // namespace workbook
