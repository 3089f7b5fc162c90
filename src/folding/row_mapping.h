// Mapping the rows of a sheet to input records as they are read.
//
// Takes the rows a sheet reading delivers, one at a time; keeps an Aplikace
// for every row after the first (the header), made from columns A to R. The
// rows themselves are never held: the records view the texts the reading
// keeps alive (its arena and the workbook's shared strings).
#pragma once

#include <cstddef>
#include <deque>
#include <span>

#include "folding/records.h"
#include "workbook/sheet.h"

// Cells of a data row that the records use: columns A to R.
inline constexpr std::size_t kRecordColumns = 18;

class AppsFromRows : public workbook::RowSink {
 public:
  explicit AppsFromRows(std::deque<Aplikace>& apps) : apps_(apps) {}

  void Row(std::span<const workbook::SheetCell> cells) override;
  void Restart() override;

 private:
  std::deque<Aplikace>& apps_;
  bool past_header_ = false;
};
