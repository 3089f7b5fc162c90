// The number-format step: the text a styled cell shows through its format
// code.
//
// Takes the cell text that the cell values made, the cell's style index and
// kind, and the workbook's parsed number formats; gives back the text to show.
// Never fails: whenever a code cannot render a cell, the cell text comes back
// unchanged (with the section's alignment spaces where they apply). Each code
// is read once per workbook; rendering a cell reads no code. Since a shown
// text depends on the code, the cell's kind and its text alone, and sheets
// repeat the same few values under the same few codes, the last renderings
// of a few hundred distinct inputs are kept and given back again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/format_code.h"
#include "workbook/styles.h"

namespace workbook {

// What the number-format step is told about a cell.
enum class CellKind { kBoolean, kDate, kInlineString, kNumber, kSharedString };

// The number formats of one workbook: the code of each style index, read into
// sections once and kept, since the same few codes serve every cell. Not for
// use from several threads at once. `styles` must outlive it.
class NumberFormats {
 public:
  NumberFormats(const Styles& styles, bool date1904);
  ~NumberFormats();
  NumberFormats(const NumberFormats&) = delete;
  NumberFormats& operator=(const NumberFormats&) = delete;

  // The text to show for `text` under `style`. Gives back `text` itself when
  // it is shown unchanged, else a view of `out` or of a rendering kept here,
  // valid until the next call. `text` must not view `out`.
  std::string_view FormatCellText(std::string_view text, int64_t style, CellKind kind, std::string& out);

 private:
  struct Cache;
  const Styles& styles_;
  bool date1904_;
  std::unique_ptr<Cache> cache_;
};

// Renders `text` under the format code `code`, without any style lookup.
std::string FormatWithCode(std::string_view text, CellKind kind, std::string_view code, bool date1904);

// The code of a built-in number format id, or nothing for the ids that have
// none (5 to 8, 23 to 36, above 49, negative).
std::optional<std::string_view> BuiltInNumberFormat(int64_t id);

// How a section renders the values that reach it, decided from its tokens
// alone (a date or time section still gives negative values back unchanged).
enum class SectionUse {
  kNumber,    // digits, literals, fractions
  kGeneral,   // the general format
  kDateTime,  // handed to FormatDateTime
  kText,      // a text section
  kCellText,  // the code cannot render: the cell text, with alignment spaces
};
SectionUse SectionUseOf(const FormatSection& section);

}  // namespace workbook
