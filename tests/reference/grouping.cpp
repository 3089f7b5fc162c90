/*
 * Turns sheet rows into records, and folds each run of neighbouring records with the same group
 * key into one result that gathers their years. Only neighbours are compared, so equal keys with
 * another key between them form separate groups.
 */
#include "reference/grouping.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "diagnostics.h"
#include "folding/grouping.h"

namespace reference {
namespace {

class Grouper {
 public:
  void Add(const folding::Aplikace& app, std::size_t index) {
    const folding::Diagnostic diagnostic = folding::DiagnosticOf(app);
    if (diagnostic == folding::Diagnostic::kOctavia) LogLine({index, "octavia"});
    if (diagnostic == folding::Diagnostic::kAccord) LogLine({"accord"});
    // A changed key closes the group before it: with keys A, A, B, the group of A is stored when B
    // arrives.
    if (last_app_ != nullptr && !folding::SameGroupKey(app, *last_app_)) {
      apps2_.push_back(folding::MakeApp2(*last_app_, years_));
      years_.clear();
    }
    years_.push_back(app.Year);
    last_app_ = &app;
  }

  std::vector<folding::Aplikace2> Finish() {
    // No later record closes the last group, so it is stored here; without records the result is
    // empty.
    if (last_app_ != nullptr) apps2_.push_back(folding::MakeApp2(*last_app_, years_));
    return std::move(apps2_);
  }

 private:
  std::vector<folding::Aplikace2> apps2_;
  std::vector<std::string_view> years_;
  // Points at the caller's record, which must stay in place until Finish.
  const folding::Aplikace* last_app_ = nullptr;
};

template <class Records>
std::vector<folding::Aplikace2> GroupAll(const Records& apps) {
  Grouper grouper;
  for (std::size_t i = 0; i < apps.size(); ++i) grouper.Add(apps[i], i);
  return grouper.Finish();
}

}  // namespace

void AppsFromRows::Row(std::span<const workbook::SheetCell> cells) {
  if (!past_header_) {
    past_header_ = true;
    return;
  }
  std::array<std::string_view, folding::kRecordColumns> texts;
  std::size_t length = 0;
  for (const workbook::SheetCell& cell : cells) {
    // A cell beyond the last column makes the row count as full width and ends the reading.
    // Otherwise the length follows the last cell: a lone cell at position 2 gives three texts, the
    // first two empty.
    if (cell.position >= texts.size()) {
      length = texts.size();
      break;
    }
    texts[cell.position] = cell.text;
    length = cell.position + std::size_t{1};
  }
  apps_.push_back(folding::MakeApp(std::span<const std::string_view>(texts.data(), length)));
}

void AppsFromRows::Restart() {
  apps_.clear();
  past_header_ = false;
}

std::vector<folding::Aplikace2> GroupApps(std::span<const folding::Aplikace> apps) { return GroupAll(apps); }

std::vector<folding::Aplikace2> GroupApps(const std::deque<folding::Aplikace>& apps) { return GroupAll(apps); }

}  // namespace reference
