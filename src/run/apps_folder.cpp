#include "run/apps_folder.h"

#include <array>
#include <string_view>
#include <utility>

#include "diagnostics.h"
#include "folding/records.h"

namespace run {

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
    return std::array<std::string_view, folding::kRecordColumns>{column(kColumn)...};
  }
  (std::make_index_sequence<folding::kRecordColumns>());
  grouping_.Add(folding::MakeApp(texts), shared);
}

void AppsFolder::EndOfRows() { grouping_.End(); }

void AppsFolder::Restart() {
  past_header_ = false;
  grouping_.Restart();
}

std::optional<folding::RecordList> AppsFolder::Finish() {
  std::optional<folding::GroupApps::Folded> folded = grouping_.Finish();
  if (!folded) return std::nullopt;
  LogDiagnosticLines(folded->lines);
  return std::optional<folding::RecordList>(std::move(folded->apps2));
}

void LogDiagnosticLines(std::span<const folding::DiagnosticRun> runs) {
  // Written a batch at a time: a catalogue may make hundreds of thousands.
  LogBatch batch;
  for (const folding::DiagnosticRun& run : runs) {
    for (std::size_t k = 0; k < run.count; ++k) {
      if (run.kind == folding::Diagnostic::kOctavia) LogLine({run.first + k, "octavia"});
      if (run.kind == folding::Diagnostic::kAccord) LogLine({"accord"});
    }
  }
}

}  // namespace run
