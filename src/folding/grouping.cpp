#include "folding/grouping.h"

#include <algorithm>
#include <utility>

#include "text/bytes.h"

namespace folding {
namespace {

// Equal texts; two views of the same bytes (texts from the shared-string
// table, most of the time) need no comparison of their bytes.
bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.data() == b.data() || text::SameBytes(a, b));
}

// The fields an Aplikace2 takes from its group's last record, with the column
// each comes from.
struct CarriedField {
  std::string_view Aplikace2::*field;
  std::size_t column;
};
constexpr CarriedField kCarried[] = {{&Aplikace2::Type, 0},
                                     {&Aplikace2::Make, 2},
                                     {&Aplikace2::Model, 3},
                                     {&Aplikace2::EngineType, 4},
                                     {&Aplikace2::Brand, 5},
                                     {&Aplikace2::PartNumber, 6},
                                     {&Aplikace2::ProductNoPrefix, 7},
                                     {&Aplikace2::PartDescription, 8},
                                     {&Aplikace2::Notes, 9},
                                     {&Aplikace2::AppType, 10},
                                     {&Aplikace2::AppNumber, 11},
                                     {&Aplikace2::EngineSize, 12},
                                     {&Aplikace2::EngineType2, 13},
                                     {&Aplikace2::EngineIntake, 14},
                                     {&Aplikace2::CarbExemption, 15},
                                     {&Aplikace2::AAIA, 16},
                                     {&Aplikace2::CarbEoNumber, 17}};

// Years an open group collects before its first compaction.
constexpr std::size_t kYearsBeforeCompaction = 64;

}  // namespace

bool SameGroupKey(const Aplikace& a, const Aplikace& b) {
  return Same(a.AppType, b.AppType) && Same(a.PartDescription, b.PartDescription) && Same(a.PartNumber, b.PartNumber) &&
         Same(a.Model, b.Model) && Same(a.EngineType2, b.EngineType2) && Same(a.EngineIntake, b.EngineIntake) &&
         Same(a.EngineSize, b.EngineSize);
}

Diagnostic DiagnosticOf(const Aplikace& app) {
  if (app.Model == "Octavia") return Diagnostic::kOctavia;
  if (app.Model == "Accord" && app.AppType == "Automotive") return Diagnostic::kAccord;
  return Diagnostic::kNone;
}

Aplikace2 MakeApp2(Aplikace app, std::vector<std::string_view>& years) {
  if (years.empty()) years.push_back(app.Year);
  // Byte-wise as unsigned chars, a prefix first.
  std::sort(years.begin(), years.end(), text::BytesBefore());
  years.erase(std::unique(years.begin(), years.end(), text::BytesSame()), years.end());

  Aplikace2 folded;
  folded.Type = app.Type;
  folded.MinYear = years.front();
  folded.MaxYear = years.back();
  std::size_t length = years.size() - 1;
  for (std::string_view year : years) length += year.size();
  folded.AllYears.reserve(length);
  for (std::size_t i = 0; i < years.size(); ++i) {
    if (i > 0) folded.AllYears.push_back('|');
    folded.AllYears.append(years[i]);
  }
  folded.Make = app.Make;
  folded.Model = app.Model;
  folded.EngineType = app.EngineType;
  folded.Brand = app.Brand;
  folded.PartNumber = app.PartNumber;
  folded.ProductNoPrefix = app.ProductNoPrefix;
  folded.PartDescription = app.PartDescription;
  folded.Notes = app.Notes;
  folded.AppType = app.AppType;
  folded.AppNumber = app.AppNumber;
  folded.EngineSize = app.EngineSize;
  folded.EngineType2 = app.EngineType2;
  folded.EngineIntake = app.EngineIntake;
  folded.CarbExemption = app.CarbExemption;
  folded.AAIA = app.AAIA;
  folded.CarbEoNumber = app.CarbEoNumber;
  return folded;
}

void GroupApps::Add(const Aplikace& app, uint32_t lasting) {
  const std::size_t index = records_++;
  Note(DiagnosticOf(app), index);
  if (open_ && !SameGroupKey(app, last_app_)) CloseGroup();
  AddYear(app.Year);
  // The record's texts stay valid through the next call, which either
  // continues the group (and its record becomes the last in turn) or ends
  // it: no copy yet.
  last_app_ = app;
  last_lasting_ = lasting;
  open_ = true;
}

void GroupApps::End() {
  // The last record's texts are still valid here, and never after: the
  // group is folded now, its texts copied.
  if (open_) CloseGroup();
  open_ = false;
  last_app_ = Aplikace{};
  ended_ = true;
}

void GroupApps::Note(Diagnostic kind, std::size_t index) {
  if (kind == Diagnostic::kNone) return;
  if (!lines_.empty()) {
    DiagnosticRun& run = lines_.back();
    if (run.kind == kind && (kind == Diagnostic::kAccord || run.first + run.count == index)) {
      ++run.count;
      return;
    }
  }
  lines_.push_back(DiagnosticRun{kind, index, 1});
}

void GroupApps::AddYear(std::string_view year) {
  years_.push_back(YearText{year_text_.size(), year.size()});
  // A year is a few bytes: appended one by one, without a library call.
  if (year.size() <= 8) {
    for (char c : year) year_text_.push_back(c);
  } else {
    year_text_.append(year);
  }
  if (years_.size() >= std::max(kYearsBeforeCompaction, 2 * compacted_years_)) CompactYears();
}

void GroupApps::CompactYears() {
  year_views_.clear();
  for (const YearText& year : years_)
    year_views_.push_back(std::string_view(year_text_).substr(year.offset, year.size));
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

void GroupApps::CloseGroup() {
  year_views_.clear();
  for (const YearText& year : years_)
    year_views_.push_back(std::string_view(year_text_).substr(year.offset, year.size));
  Aplikace2 folded = MakeApp2(last_app_, year_views_);
  folded.MinYear = texts_.Store(folded.MinYear);
  folded.MaxYear = texts_.Store(folded.MaxYear);
  for (const CarriedField& carried : kCarried) {
    if ((last_lasting_ >> carried.column & 1) == 0) folded.*carried.field = texts_.Store(folded.*carried.field);
  }
  apps2_.push_back(std::move(folded));
  year_text_.clear();
  years_.clear();
  compacted_years_ = 0;
}

void GroupApps::Restart() {
  records_ = 0;
  open_ = false;
  ended_ = false;
  last_app_ = Aplikace{};
  last_lasting_ = 0;
  year_text_.clear();
  years_.clear();
  compacted_years_ = 0;
  apps2_.clear();
  texts_.Clear();
  lines_.clear();
}

std::optional<GroupApps::Folded> GroupApps::Finish() {
  // Only what the grouper owns is read here: the caller's texts may be gone.
  if (!ended_) return std::nullopt;
  ended_ = false;
  return Folded{std::move(apps2_), std::exchange(lines_, {})};
}

}  // namespace folding
