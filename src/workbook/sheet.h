// Reading the rows of one sheet as cell texts.
//
// Takes the opened workbook and a sheet name; gives back every row from row 1
// to the last row with a kept cell, each as the list of its kept cells, or one
// message text. Reads the sheet part once as a stream and never reads past the
// end of its sheetData. Rows are stored sparsely: a cell far to the right costs
// one entry, not one per column before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "result.h"
#include "workbook/package.h"

namespace workbook {

// The last row and column a cell reference may name (row 1,048,576, XFD).
inline constexpr uint32_t kMaxRows = 1048576;
inline constexpr uint32_t kMaxColumns = 16384;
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

// Owns the texts made for cells (numbers, inline strings), so that views of
// them stay valid as long as the arena. Texts from the shared-string table are
// not copied: they stay views into the workbook. Texts are packed into large
// blocks (platform::AllocateLargeBlock), filled front to back.
class TextArena {
 public:
  std::string_view Store(std::string_view text);
  void Clear();

 private:
  static constexpr std::size_t kChunkSize = platform::kLargePageSize;
  std::vector<platform::LargeBlock> chunks_;
  std::vector<std::unique_ptr<char[]>> long_texts_;  // each longer than a quarter chunk
  std::size_t used_ = kChunkSize;
};

// Writes the texts at the first out.size() positions of a row's list into
// `out` (empty texts where the row has none) and gives back how many of those
// positions the row's list reaches.
std::size_t CopyFirstCells(std::span<const SheetCell> row, std::span<std::string_view> out);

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

class SheetRows {
 public:
  // Rows delivered: row 1 up to the last row with a kept cell.
  std::size_t size() const { return row_ends_.size(); }
  // The kept cells of row `index` (0 is row 1), positions ascending.
  std::span<const SheetCell> Row(std::size_t index) const;
  // The length of row `index`'s list of cell texts.
  std::size_t RowLength(std::size_t index) const;
  // The whole list of cell texts of row `index`, gaps as empty texts.
  std::vector<std::string> DenseRow(std::size_t index) const;

 private:
  friend Result<SheetRows> ReadSheetRows(Workbook& workbook, std::string_view sheet_name);
  std::vector<SheetCell> cells_;
  std::vector<std::size_t> row_ends_;
  TextArena arena_;
};

// Reads every row of the sheet called `sheet_name` (letter case ignored in
// every script, as by EqualsIgnoringCase; the first such sheet with a part),
// handing them to `sink` as they come. A cell text is valid during the sink's
// call for its row and the call for the row after it (EndOfRows after the
// last row), unless it is `shared`: so a sink can compare a row with the one
// before without copying it, and no text lives longer than that here. The
// sheet part is inflated (ahead, on a helper thread) and parsed piece by
// piece and never held whole; when the opening left the member's checks to
// this reading, it is read to its end even past its sheetData.
// Errors: the four sheet-name messages, "sheet NAME does not exist", the XML
// messages of the sheet, shared-string and content-types parts, "invalid row
// number ..." / "invalid cell reference ..." for damaged rows, and the
// member's own messages (see Workbook::CheckDeferredMember). After an error
// the sink holds an unfinished part of the rows.
Result<void> ReadSheetRowsInto(Workbook& workbook, std::string_view sheet_name, RowSink& sink);

// The same, with every text made for a cell kept in `arena`: the texts the
// sink sees stay valid as long as the arena and the workbook.
Result<void> ReadSheetRowsInto(Workbook& workbook, std::string_view sheet_name, TextArena& arena, RowSink& sink);

// Reads every row of the sheet into one SheetRows (same errors).
Result<SheetRows> ReadSheetRows(Workbook& workbook, std::string_view sheet_name);

}  // namespace workbook
