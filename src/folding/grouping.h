// Grouping of consecutive records with equal group keys and the folding of
// each group's years.
//
// GroupApps takes the input records one at a time, in sheet order, and folds
// each into the open group at once: it compares a record only with the one
// before it, never reorders, sorts or searches the records, and cannot fail.
// What it keeps grows with the folded output, not with the sheet: the open
// group's last record and its distinct years, the folded records, the texts
// they hold (those the caller says outlast the grouping as views, the others
// copied once), and the diagnostic lines to come, with runs of them counted
// rather than listed. It gives back the folded records and those lines as
// events; it logs nothing and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folding/record_list.h"
#include "folding/records.h"
#include "folding/text_arena.h"

namespace folding {

// True when the seven key fields of `a` and `b` hold the same bytes.
bool SameGroupKey(const Aplikace& a, const Aplikace& b);

// The diagnostic line a record makes the folding log: "INDEX octavia" for an
// Octavia, "accord" for an Accord of the Automotive type, none otherwise.
enum class Diagnostic { kNone, kOctavia, kAccord };
Diagnostic DiagnosticOf(const Aplikace& app);

// A run of diagnostic lines: `count` lines of `kind` for consecutive records
// from position `first` on (Octavia lines carry their record's position), or
// `count` Accord lines with other records between them, if any.
struct DiagnosticRun {
  Diagnostic kind;
  std::size_t first;
  std::size_t count;
};

// Folds one group: `app` is its last record, `years` the Year texts of its
// records in sheet order (taken as app.Year alone when empty). The list is
// sorted in place byte-wise and its repeats dropped.
Aplikace2 MakeApp2(Aplikace app, std::vector<std::string_view>& years);

class GroupApps {
 public:
  GroupApps() = default;
  // The folded records view texts held here.
  GroupApps(const GroupApps&) = delete;
  GroupApps& operator=(const GroupApps&) = delete;
  GroupApps(GroupApps&&) = delete;
  GroupApps& operator=(GroupApps&&) = delete;

  // The next record, at position records() in sheet order. Bit i of
  // `lasting` set: field i (in column order, A to R) views a text that
  // outlasts the grouping, kept as a view. The other texts must stay valid
  // during this call and the next Add or End, and are read only within
  // them: the open group's last record stays a view of them until the group
  // ends or the records do.
  void Add(const Aplikace& app, uint32_t lasting);
  // Every record has come: folds the last group, while the texts of the
  // last record are still valid.
  void End();
  // Forgets every record, group and line: the records start again.
  void Restart();

  // Records added so far.
  std::size_t records() const { return records_; }

  struct Folded {
    RecordList apps2;                  // in group order; texts valid as long as this grouper
    std::vector<DiagnosticRun> lines;  // in record order
  };
  // After End: the folded records and the diagnostic lines, handed over
  // once. Nothing when End has not come (the records did not all arrive):
  // no texts of the caller's are read here.
  std::optional<Folded> Finish();

 private:
  struct YearText {
    std::size_t offset;
    std::size_t size;
  };

  void Note(Diagnostic kind, std::size_t index);
  void AddYear(std::string_view year);
  // Sorts the open group's years and drops their repeats, so that a group of
  // many records holds each year once (MakeApp2 sorts them in any case).
  void CompactYears();
  void CloseGroup();

  std::size_t records_ = 0;
  bool open_ = false;
  bool ended_ = false;
  // The open group's last record: views of the caller's texts (bit i of
  // last_lasting_ set: field i outlasts the grouping), valid only during
  // the caller's calls.
  Aplikace last_app_;
  uint32_t last_lasting_ = 0;
  std::string year_text_;
  std::vector<YearText> years_;
  std::size_t compacted_years_ = 0;  // years left after the last compaction
  std::string year_scratch_;
  std::vector<std::string_view> year_views_;

  RecordList apps2_;
  folding::TextArena texts_;
  std::vector<DiagnosticRun> lines_;
};

}  // namespace folding
