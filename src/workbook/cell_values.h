// The text of one cell, from its type, stored value, inline string and style.
//
// Never fails: a value that cannot be read as its type passes on unchanged.
// A text passed on with a style index other than 0 goes through the
// number-format step. The text is either a view into the workbook's
// shared-string table (valid as long as the workbook; `from_table` is set) or
// into the cell's own fields or the scratch buffers (valid only until the
// next call).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/ascii.h"
#include "workbook/number_formats.h"
#include "workbook/shared_strings.h"

namespace workbook {

// What the "t" attribute of a cell says its value is. Every other text, an
// absent attribute, "n" and "e" among them, reads as a number.
enum class CellType : uint8_t { kNumber, kString, kBoolean, kSharedString, kInlineString, kDate };

// The type a "t" attribute names: "str", "b", "s", "inlineStr", "d", or a
// number for anything else. Looked at once per cell, the common ones first.
inline CellType CellTypeOf(std::string_view type) {
  if (type.empty()) return CellType::kNumber;
  if (type.size() == 1) {
    if (type[0] == 's') return CellType::kSharedString;
    if (type[0] == 'b') return CellType::kBoolean;
    if (type[0] == 'd') return CellType::kDate;
    return CellType::kNumber;
  }
  if (text::EqualsLiteral(type, "str")) return CellType::kString;
  if (text::EqualsLiteral(type, "inlineStr")) return CellType::kInlineString;
  return CellType::kNumber;
}

// One "c" element as the sheet part stores it.
struct RawCell {
  CellType type = CellType::kNumber;  // from attribute "t"
  int64_t style = 0;                  // attribute "s"; 0 when absent
  std::string_view value;             // text of "v"; empty when absent
  bool has_inline_string = false;     // an "is" child is present
  std::string_view inline_text;       // its raw text, escapes not yet decoded
};

// What CellText needs of the workbook: the shared strings, and the number
// formats (which remember the codes they have read, hence not const).
struct CellContext {
  const SharedStrings* shared_strings = nullptr;
  NumberFormats* formats = nullptr;
};

// Buffers reused from cell to cell, so that a cell costs no allocation once
// they have grown.
struct CellScratch {
  std::string text;
  std::string formatted;
};

struct CellTextResult {
  std::string_view text;
  bool from_table = false;
};

CellTextResult CellText(const RawCell& cell, const CellContext& context, CellScratch& scratch);

// The serial number (1900 date system, written with 15 significant digits) of
// an ISO 8601 date value of a "d" cell, or nothing when the value matches none
// of the accepted forms: YYYYMMDDThhmmss[Z], YYYY-MM-DDThh:mm:ss[Z], each with
// an optional fraction of a second, and YYYY-MM-DD; commas count as full stops.
std::optional<std::string> DateCellSerial(std::string_view value);

}  // namespace workbook
