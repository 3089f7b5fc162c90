// A whole sheet kept in memory, for tests and fuzz targets that compare the
// streaming reading with every row at once.
//
// Takes an opened workbook and a sheet name; gives back every row, each the
// list of its kept cells, with every text that is not a shared string copied
// into an arena that the rows own. The run never holds a sheet like this.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folding/text_arena.h"
#include "result.h"
#include "workbook/package.h"
#include "workbook/sheet.h"

namespace reference {

class SheetRows {
 public:
  // Rows delivered: row 1 up to the last row with a kept cell.
  std::size_t size() const { return row_ends_.size(); }
  // The kept cells of row `index` (0 is row 1), positions ascending.
  std::span<const workbook::SheetCell> Row(std::size_t index) const;
  // The length of row `index`'s list of cell texts.
  std::size_t RowLength(std::size_t index) const;
  // The whole list of cell texts of row `index`, gaps as empty texts.
  std::vector<std::string> DenseRow(std::size_t index) const;

 private:
  friend Result<SheetRows> ReadSheetRows(workbook::Workbook& workbook, std::string_view sheet_name);
  std::vector<workbook::SheetCell> cells_;
  std::vector<std::size_t> row_ends_;
  folding::TextArena arena_;
};

// workbook::ReadSheetRowsInto, with every text made for a cell kept in
// `arena`: the texts the sink sees stay valid as long as the arena and the
// workbook.
Result<void> ReadSheetRowsInto(workbook::Workbook& workbook, std::string_view sheet_name, folding::TextArena& arena,
                               workbook::RowSink& sink);

// Reads every row of the sheet into one SheetRows (the same errors).
Result<SheetRows> ReadSheetRows(workbook::Workbook& workbook, std::string_view sheet_name);

}  // namespace reference
