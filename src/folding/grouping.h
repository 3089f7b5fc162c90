// Grouping of consecutive records with equal group keys and the folding of
// each group's years.
//
// GroupApps makes one pass over the records, comparing each only with the one
// before it; it never reorders, sorts or searches the records, and it cannot
// fail. It logs the diagnostic lines for Octavia and Accord records as it goes.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "folding/records.h"

// True when the seven key fields of `a` and `b` hold the same bytes.
bool SameGroupKey(const Aplikace& a, const Aplikace& b);

// The diagnostic line a record makes the folding log: "INDEX octavia" for an
// Octavia, "accord" for an Accord of the Automotive type, none otherwise.
enum class Diagnostic { kNone, kOctavia, kAccord };
Diagnostic DiagnosticOf(const Aplikace& app);
// Logs that line for the record at `index` of the list.
void LogDiagnostic(Diagnostic diagnostic, std::size_t index);

// Folds one group: `app` is its last record, `years` the Year texts of its
// records in sheet order (taken as app.Year alone when empty). The list is
// sorted in place byte-wise and its repeats dropped.
Aplikace2 MakeApp2(Aplikace app, std::vector<std::string_view>& years);

// Cuts `apps` into groups of consecutive records with equal keys and folds
// each into one record, in sheet order. No record comes before the first group;
// no records give no groups.
std::vector<Aplikace2> GroupApps(std::span<const Aplikace> apps);
std::vector<Aplikace2> GroupApps(const std::deque<Aplikace>& apps);

// The pass behind GroupApps, one record at a time. Records must stay where
// they are until Finish: the grouper keeps a pointer to the last one.
class AppGrouper {
 public:
  // Logs the record's diagnostic lines (`index` is its position in the list),
  // ends the open group when its key differs, and adds its year.
  void Add(const Aplikace& app, std::size_t index);
  // Ends the last group and gives back all folded records.
  std::vector<Aplikace2> Finish();

 private:
  std::vector<Aplikace2> apps2_;
  std::vector<std::string_view> years_;
  const Aplikace* last_app_ = nullptr;
};
