// The grouping as the rules state it, over a whole list of records, for tests
// and fuzz targets to hold the streaming folding against.
//
// AppsFromRows maps the rows of a reading to records and keeps every one (their
// texts must outlive the reading: an arena and the workbook's shared
// strings); GroupApps cuts a list of records into groups of consecutive
// records with equal keys, folds each with folding::MakeApp2 and logs the
// diagnostic lines as it goes, keeping a pointer to the last record rather
// than any copy. The run folds as the rows come instead (folding::GroupApps).
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <vector>

#include "folding/records.h"
#include "workbook/sheet.h"

namespace reference {

class AppsFromRows : public workbook::RowSink {
 public:
  explicit AppsFromRows(std::deque<folding::Aplikace>& apps) : apps_(apps) {}

  void Row(std::span<const workbook::SheetCell> cells) override;
  void Restart() override;

 private:
  std::deque<folding::Aplikace>& apps_;
  bool past_header_ = false;
};

std::vector<folding::Aplikace2> GroupApps(std::span<const folding::Aplikace> apps);
std::vector<folding::Aplikace2> GroupApps(const std::deque<folding::Aplikace>& apps);

}  // namespace reference
