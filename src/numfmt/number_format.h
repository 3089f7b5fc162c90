// Number formats: the text a cell shows through a format code.
//
// Takes a cell text and its kind (as the cell values made them) and a format
// code; gives back the text to show. Never fails: whenever a code cannot
// render a cell, the cell text comes back unchanged (with the section's
// alignment spaces where they apply). A code is read once into a
// CompiledFormat; rendering a cell reads no code. Which code a cell's style
// names, and the renderings kept for repeated inputs, are the workbook's
// business (workbook/number_formats.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "numfmt/format_code.h"

namespace numfmt {

// What the number-format step is told about a cell.
enum class CellKind { kBoolean, kDate, kInlineString, kNumber, kSharedString };

// A format code read once into its sections and how each renders, so that
// rendering a cell reads no code and walks only what can show something.
// Keeps no view of `code`. Immutable once made; may be moved.
class CompiledFormat {
 public:
  explicit CompiledFormat(std::string_view code);
  ~CompiledFormat();
  CompiledFormat(CompiledFormat&&) noexcept;
  CompiledFormat& operator=(CompiledFormat&&) noexcept;

  // Renders `text` of kind `kind` into `out` (cleared first). False when the
  // text to show is `text` itself, unchanged; `out` is then unspecified.
  bool Render(std::string_view text, CellKind kind, bool date1904, std::string& out) const;

 private:
  struct Parsed;
  std::unique_ptr<const Parsed> parsed_;
};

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
SectionUse SectionUseOf(const FormatCode& code, const FormatSection& section);

}  // namespace numfmt
