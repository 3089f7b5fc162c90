/*
 * Reads a sheet through two chained sinks: the first moves texts that are not shared into an
 * arena, the second appends the cells of each row to one flat list and notes where the row ends.
 * SheetRows finds its rows again from those ends. A restart travels the same chain and empties
 * both stages.
 */
#include "reference/sheet_rows.h"

namespace reference {
namespace {

// Keeps every text that is not shared in an arena before handing the row on.
class ArenaRows : public workbook::RowSink {
 public:
  ArenaRows(folding::TextArena& arena, workbook::RowSink& sink) : arena_(arena), sink_(sink) {}
  void Row(std::span<const workbook::SheetCell> cells) override {
    // The incoming cells are const, so their views are repointed in a copy, whose capacity serves
    // the next row.
    kept_.assign(cells.begin(), cells.end());
    for (workbook::SheetCell& cell : kept_) {
      if (!cell.shared) cell.text = arena_.Store(cell.text);
    }
    sink_.Row(kept_);
  }
  void EndOfRows() override { sink_.EndOfRows(); }
  void Restart() override {
    // Texts stored so far are given up here, so the sink's Restart must not read views it was
    // handed earlier.
    arena_.Clear();
    sink_.Restart();
  }

 private:
  folding::TextArena& arena_;
  workbook::RowSink& sink_;
  std::vector<workbook::SheetCell> kept_;
};

// Collects rows into the cells and row ends of a SheetRows.
class SheetRowsCollector : public workbook::RowSink {
 public:
  SheetRowsCollector(std::vector<workbook::SheetCell>& cells, std::vector<std::size_t>& row_ends)
      : cells_(cells), row_ends_(row_ends) {}
  void Row(std::span<const workbook::SheetCell> cells) override {
    cells_.insert(cells_.end(), cells.begin(), cells.end());
    // Rows of 3, 0 and 2 cells give the ends 3, 3, 5; an empty row repeats the end before it.
    row_ends_.push_back(cells_.size());
  }
  void Restart() override {
    cells_.clear();
    row_ends_.clear();
  }

 private:
  std::vector<workbook::SheetCell>& cells_;
  std::vector<std::size_t>& row_ends_;
};

}  // namespace

std::span<const workbook::SheetCell> SheetRows::Row(std::size_t index) const {
  // A row begins where the previous one ends; `index` must be below size().
  std::size_t begin = index == 0 ? 0 : row_ends_[index - 1];
  return std::span<const workbook::SheetCell>(cells_).subspan(begin, row_ends_[index] - begin);
}

std::size_t SheetRows::RowLength(std::size_t index) const {
  std::span<const workbook::SheetCell> row = Row(index);
  // Cells at positions 0 and 4 make a length of 5, gaps included.
  return row.empty() ? 0 : row.back().position + std::size_t{1};
}

std::vector<std::string> SheetRows::DenseRow(std::size_t index) const {
  std::vector<std::string> row(RowLength(index));
  for (const workbook::SheetCell& cell : Row(index)) row[cell.position] = cell.text;
  return row;
}

Result<void> ReadSheetRowsInto(workbook::Workbook& workbook, std::string_view sheet_name, folding::TextArena& arena,
                               workbook::RowSink& sink) {
  ArenaRows kept(arena, sink);
  return workbook::ReadSheetRowsInto(workbook, sheet_name, kept);
}

Result<SheetRows> ReadSheetRows(workbook::Workbook& workbook, std::string_view sheet_name) {
  SheetRows rows;
  // The collected cells view texts in `rows.arena_`, so both must stay together in one object.
  SheetRowsCollector collector(rows.cells_, rows.row_ends_);
  if (Result<void> read = ReadSheetRowsInto(workbook, sheet_name, rows.arena_, collector); !read) {
    return read.error();
  }
  return rows;
}

}  // namespace reference
