// The number-format step: the text a styled cell shows through its format
// code.
//
// Takes the cell text that the cell values made, the cell's style index and
// kind, and the workbook's parsed number formats; gives back the text to show.
// Never fails: whenever a code cannot render a cell, the cell text comes back
// unchanged (with the section's alignment spaces where they apply).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/styles.h"

namespace workbook {

// What the number-format step is told about a cell.
enum class CellKind { kBoolean, kDate, kInlineString, kNumber, kSharedString };

// The number formats of one workbook: the code of each style index, read into
// sections once and kept, since the same few codes serve every cell.
class NumberFormats {
 public:
  NumberFormats(const Styles& styles, bool date1904);
  ~NumberFormats();
  NumberFormats(const NumberFormats&) = delete;
  NumberFormats& operator=(const NumberFormats&) = delete;

  // The text to show for `text` under `style`. Gives back `text` itself when
  // it is shown unchanged, else a view of `out`. `text` must not view `out`.
  std::string_view FormatCellText(std::string_view text, int64_t style, CellKind kind, std::string& out);

 private:
  struct Cache;
  const Styles& styles_;
  bool date1904_;
  std::unique_ptr<Cache> cache_;
};

// Renders `text` under the format code `code`, without any style lookup.
std::string FormatWithCode(std::string_view text, CellKind kind, std::string_view code, bool date1904);

}  // namespace workbook
