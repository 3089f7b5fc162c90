// The parts of the style sheet that number formatting uses: the number-format
// id of each cell format and the workbook's own number formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace workbook {

struct NumberFormatEntry {
  int64_t id = 0;
  std::string code;
};

struct Styles {
  // Absent when the style sheet has no cellXfs element.
  std::optional<std::vector<int64_t>> cell_format_ids;
  // In document order; for an id given more than once the first entry counts
  // (NumberFormats finds it).
  std::vector<NumberFormatEntry> number_formats;
};

// Reads "xl/styles.xml" (prepared text). An empty part gives empty styles.
// Errors: the XML message or the root message.
Result<Styles> ParseStyles(std::string_view part);

}  // namespace workbook
