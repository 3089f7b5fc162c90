#include "folding/row_mapping.h"

#include <array>
#include <string_view>

void AppsFromRows::Row(std::span<const workbook::SheetCell> cells) {
  if (!past_header_) {
    past_header_ = true;
    return;
  }
  std::array<std::string_view, kRecordColumns> texts;
  const std::size_t length = workbook::CopyFirstCells(cells, texts);
  apps_.push_back(MakeApp(std::span<const std::string_view>(texts.data(), length)));
}

void AppsFromRows::Restart() {
  apps_.clear();
  past_header_ = false;
}
