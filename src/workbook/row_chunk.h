// Reading one stretch of a sheet part on its own, for the parallel reading
// of a sheet (parallel_rows.h): the sheet reader of ReadSheetRowsInOrder over
// bytes that begin at the part's start or at a row element, with the cell
// texts made through a number-format cache of the stretch reader's own.
// Implemented in sheet.cpp, beside the sheet reader it shares.
//
// Takes the stretch's bytes and whether it is the first and the last; gives
// back the rows it delivered (their texts kept in the RowChunk), how it ended,
// and what the reading of the stretch after it must be checked against. A
// stretch after the first is read on a guess: that it begins between two
// rows inside exactly "worksheet" and "sheetData", that nothing of the entry
// before it carries over (its first row has an "r" beyond the entry before),
// and that the shared strings loaded well before it. The caller checks the
// guess with what the stretch before it gives back; this reader never
// decides it. Never fails as such, never logs, allocates nothing once its
// buffers have grown; one reader per thread, the source shared read-only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "workbook/package.h"
#include "workbook/sheet.h"

namespace workbook {

// Bytes looked at for a byte-order mark and an XML declaration, at least.
inline constexpr std::size_t kSheetHeadSize = 512;

// The elements a stretch after the first begins inside, and every stretch
// but the last must end inside, outermost first.
inline constexpr std::array<std::string_view, 2> kRowsInside = {"worksheet", "sheetData"};

// The checks of the sheet name and the sheet's lookup, as ReadSheetRowsInOrder
// makes them, with the same messages.
Result<const SheetEntry*> FindSheetToRead(const Workbook& workbook, std::string_view sheet_name);

// What every stretch of one sheet is read with. The pointers must outlive the
// readers; nothing behind them changes while they read.
struct ChunkSource {
  std::string_view sheet_name;
  const SharedStrings* shared_strings = nullptr;
  const Styles* styles = nullptr;
  bool date1904 = false;
  // The outcome of Workbook::LoadSharedParts, made before: a stretch whose
  // first row is the sheet's first fails there with its message.
  Result<void> shared_parts;
};

// What the reading of one stretch gave.
struct RowChunk {
  enum class End : uint8_t {
    kBoundary,  // the bytes ended between two elements inside exactly kRowsInside
    kSheetEnd,  // the sheet data or the document ended well within them
    kFailed,    // a damaged row or cell (or the shared strings): `message`
    kOpen,      // the bytes ended anywhere else: good only before a fault of the stream
    kCannot,    // the scanner gave up: the stretch cannot be read on its own
  };
  End end = End::kCannot;
  std::string message;
  // A stretch after the first: the "r" of its first row element (0 when it
  // has none), and whether the reading went past that element's start, where
  // it ends the entry before it.
  int64_t first_row = 0;
  bool first_row_started = false;
  // The row number of the entry being filled when the stretch ended.
  int64_t last_entry = 0;
  // The rows delivered, consecutive: from row 1 for the first stretch, from
  // first_row for the others. Row i is cells [row_ends[i-1], row_ends[i]).
  // Rows from `tail` on are those the end of the stretch handed on (the
  // entry still open, with the empty rows before it); only kBoundary and
  // kSheetEnd have any, and tail is the number of rows otherwise.
  std::vector<SheetCell> cells;
  std::vector<std::size_t> row_ends;
  std::size_t tail = 0;
  // The texts of the cells that are not shared, which their views point into.
  std::string texts;

  std::size_t rows() const { return row_ends.size(); }
  std::span<const SheetCell> Row(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : row_ends[index - 1];
    return std::span<const SheetCell>(cells).subspan(begin, row_ends[index] - begin);
  }
};

class ChunkReader {
 public:
  explicit ChunkReader(const ChunkSource& source);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // Reads `bytes` into `out` (all of it replaced): the part from its start
  // (its byte-order mark left out) when `first`, else from a row element on;
  // `last` when the part ends with them.
  void Read(std::string_view bytes, bool first, bool last, RowChunk& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace workbook
