#include "folding/row_mapping.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "diagnostics.h"
#include "text/bytes.h"

namespace {

// The fields of an Aplikace in column order, A to R.
constexpr std::array<std::string_view Aplikace::*, kRecordColumns> kColumns = {
    &Aplikace::Type,         &Aplikace::Year,          &Aplikace::Make,           &Aplikace::Model,
    &Aplikace::EngineType,   &Aplikace::Brand,         &Aplikace::PartNumber,     &Aplikace::ProductNoPrefix,
    &Aplikace::PartDescription, &Aplikace::Notes,      &Aplikace::AppType,        &Aplikace::AppNumber,
    &Aplikace::EngineSize,   &Aplikace::EngineType2,   &Aplikace::EngineIntake,   &Aplikace::CarbExemption,
    &Aplikace::AAIA,         &Aplikace::CarbEoNumber};

// The fields an Aplikace2 takes from its group's last record, with the column
// each comes from.
struct CarriedField {
  std::string_view Aplikace2::*field;
  std::size_t column;
};
constexpr CarriedField kCarried[] = {
    {&Aplikace2::Type, 0},           {&Aplikace2::Make, 2},          {&Aplikace2::Model, 3},
    {&Aplikace2::EngineType, 4},     {&Aplikace2::Brand, 5},         {&Aplikace2::PartNumber, 6},
    {&Aplikace2::ProductNoPrefix, 7}, {&Aplikace2::PartDescription, 8}, {&Aplikace2::Notes, 9},
    {&Aplikace2::AppType, 10},       {&Aplikace2::AppNumber, 11},    {&Aplikace2::EngineSize, 12},
    {&Aplikace2::EngineType2, 13},   {&Aplikace2::EngineIntake, 14}, {&Aplikace2::CarbExemption, 15},
    {&Aplikace2::AAIA, 16},          {&Aplikace2::CarbEoNumber, 17}};

// Years an open group collects before its first compaction.
constexpr std::size_t kYearsBeforeCompaction = 64;

}  // namespace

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

void AppsFolder::Row(std::span<const workbook::SheetCell> cells) {
  if (!past_header_) {
    past_header_ = true;
    return;
  }
  // Each column's text written once, empty where the row has no cell (the
  // cells come in ascending positions): a list zeroed first and then filled
  // would be written twice.
  uint32_t shared = 0;
  std::size_t next = 0;
  const auto column = [&](std::size_t position) {
    if (next == cells.size() || cells[next].position != position) return std::string_view();
    if (cells[next].shared) shared |= uint32_t{1} << position;
    return cells[next++].text;
  };
  // The elements of a braced list are made in order, so the cursor moves
  // through the cells once.
  const auto texts = [&]<std::size_t... kColumn>(std::index_sequence<kColumn...>) {
    return std::array<std::string_view, kRecordColumns>{column(kColumn)...};
  }(std::make_index_sequence<kRecordColumns>());
  const Aplikace app = MakeApp(texts);
  const std::size_t index = rows_++;
  Note(DiagnosticOf(app), index);
  if (open_ && !SameGroupKey(app, last_app_)) CloseGroup();
  AddYear(app.Year);
  // The row's texts stay valid through the next row, which either continues
  // the group (and becomes its last row in turn) or ends it: no copy yet.
  last_app_ = app;
  last_shared_ = shared;
  open_ = true;
}

void AppsFolder::EndOfRows() {
  if (!open_) return;
  const Aplikace last = last_app_;
  KeepLast(last, last_shared_);
}

void AppsFolder::Note(Diagnostic kind, std::size_t index) {
  if (kind == Diagnostic::kNone) return;
  if (!lines_.empty()) {
    Lines& run = lines_.back();
    if (run.kind == kind && (kind == Diagnostic::kAccord || run.first + run.count == index)) {
      ++run.count;
      return;
    }
  }
  lines_.push_back(Lines{kind, index, 1});
}

void AppsFolder::AddYear(std::string_view year) {
  years_.push_back(YearText{year_text_.size(), year.size()});
  // A year is a few bytes: appended one by one, without a library call.
  if (year.size() <= 8) {
    for (char c : year) year_text_.push_back(c);
  } else {
    year_text_.append(year);
  }
  if (years_.size() >= std::max(kYearsBeforeCompaction, 2 * compacted_years_)) CompactYears();
}

void AppsFolder::CompactYears() {
  year_views_.clear();
  for (const YearText& year : years_) year_views_.push_back(std::string_view(year_text_).substr(year.offset, year.size));
  std::sort(year_views_.begin(), year_views_.end(), text::BytesBefore());
  year_views_.erase(std::unique(year_views_.begin(), year_views_.end(), text::BytesSame()), year_views_.end());
  year_scratch_.clear();
  years_.clear();
  for (std::string_view year : year_views_) {
    years_.push_back(YearText{year_scratch_.size(), year.size()});
    year_scratch_.append(year);
  }
  year_text_.swap(year_scratch_);
  compacted_years_ = years_.size();
}

void AppsFolder::KeepLast(const Aplikace& app, uint32_t shared) {
  std::size_t size = 0;
  for (std::size_t column = 0; column < kRecordColumns; ++column) {
    if ((shared >> column & 1) == 0) size += (app.*kColumns[column]).size();
  }
  // The texts are copied before any view to them is made, since the buffer
  // may move as it grows.
  last_text_.resize(size);
  std::size_t at = 0;
  for (std::size_t column = 0; column < kRecordColumns; ++column) {
    std::string_view text = app.*kColumns[column];
    if ((shared >> column & 1) != 0 || text.empty()) {
      last_app_.*kColumns[column] = text;
      continue;
    }
    std::memcpy(last_text_.data() + at, text.data(), text.size());
    last_app_.*kColumns[column] = std::string_view(last_text_.data() + at, text.size());
    at += text.size();
  }
  last_shared_ = shared;
}

void AppsFolder::CloseGroup() {
  year_views_.clear();
  for (const YearText& year : years_) year_views_.push_back(std::string_view(year_text_).substr(year.offset, year.size));
  Aplikace2 folded = MakeApp2(last_app_, year_views_);
  folded.MinYear = texts_.Store(folded.MinYear);
  folded.MaxYear = texts_.Store(folded.MaxYear);
  for (const CarriedField& carried : kCarried) {
    if ((last_shared_ >> carried.column & 1) == 0) folded.*carried.field = texts_.Store(folded.*carried.field);
  }
  apps2_.push_back(std::move(folded));
  year_text_.clear();
  years_.clear();
  compacted_years_ = 0;
}

void AppsFolder::Restart() {
  past_header_ = false;
  rows_ = 0;
  open_ = false;
  last_app_ = Aplikace{};
  last_shared_ = 0;
  year_text_.clear();
  years_.clear();
  compacted_years_ = 0;
  apps2_.clear();
  texts_.Clear();
  lines_.clear();
}

RecordList AppsFolder::Finish() {
  if (open_) CloseGroup();
  open_ = false;
  {
    // Written a batch at a time: a catalogue may make hundreds of thousands.
    LogBatch batch;
    for (const Lines& run : lines_) {
      for (std::size_t k = 0; k < run.count; ++k) LogDiagnostic(run.kind, run.first + k);
    }
  }
  lines_.clear();
  return std::move(apps2_);
}
