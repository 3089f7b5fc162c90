#include "folding/grouping.h"

#include <algorithm>

#include "diagnostics.h"
#include "text/bytes.h"

namespace {

// Equal texts; two views of the same bytes (texts from the shared-string
// table, most of the time) need no comparison of their bytes.
bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.data() == b.data() || text::SameBytes(a, b));
}

}  // namespace

bool SameGroupKey(const Aplikace& a, const Aplikace& b) {
  return Same(a.AppType, b.AppType) && Same(a.PartDescription, b.PartDescription) &&
         Same(a.PartNumber, b.PartNumber) && Same(a.Model, b.Model) && Same(a.EngineType2, b.EngineType2) &&
         Same(a.EngineIntake, b.EngineIntake) && Same(a.EngineSize, b.EngineSize);
}

Diagnostic DiagnosticOf(const Aplikace& app) {
  if (app.Model == "Octavia") return Diagnostic::kOctavia;
  if (app.Model == "Accord" && app.AppType == "Automotive") return Diagnostic::kAccord;
  return Diagnostic::kNone;
}

void LogDiagnostic(Diagnostic diagnostic, std::size_t index) {
  if (diagnostic == Diagnostic::kOctavia) LogLine({index, "octavia"});
  if (diagnostic == Diagnostic::kAccord) LogLine({"accord"});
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

void AppGrouper::Add(const Aplikace& app, std::size_t index) {
  LogDiagnostic(DiagnosticOf(app), index);
  if (last_app_ != nullptr && !SameGroupKey(app, *last_app_)) {
    apps2_.push_back(MakeApp2(*last_app_, years_));
    years_.clear();
  }
  years_.push_back(app.Year);
  last_app_ = &app;
}

std::vector<Aplikace2> AppGrouper::Finish() {
  if (last_app_ != nullptr) apps2_.push_back(MakeApp2(*last_app_, years_));
  last_app_ = nullptr;
  years_.clear();
  return std::move(apps2_);
}

std::vector<Aplikace2> GroupApps(std::span<const Aplikace> apps) {
  AppGrouper grouper;
  for (std::size_t i = 0; i < apps.size(); ++i) grouper.Add(apps[i], i);
  return grouper.Finish();
}

std::vector<Aplikace2> GroupApps(const std::deque<Aplikace>& apps) {
  AppGrouper grouper;
  for (std::size_t i = 0; i < apps.size(); ++i) grouper.Add(apps[i], i);
  return grouper.Finish();
}
