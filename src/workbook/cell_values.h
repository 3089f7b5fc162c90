// The text of one cell, from its type, stored value, inline string and style.
//
// Never fails: a value that cannot be read as its type passes on unchanged.
// The text is either a view into the workbook's shared-string table (valid as
// long as the workbook) or into the cell's own fields or `scratch` (valid only
// until the next call); `from_table` tells which.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/number_format.h"
#include "workbook/shared_strings.h"

namespace workbook {

// One "c" element as the sheet part stores it.
struct RawCell {
  std::string_view type;          // attribute "t"; empty when absent
  int64_t style = 0;              // attribute "s"; 0 when absent
  std::string_view value;         // text of "v"; empty when absent
  bool has_inline_string = false;  // an "is" child is present
  std::string_view inline_text;   // its raw text, escapes not yet decoded
};

// What CellText needs of the workbook.
struct CellContext {
  const SharedStrings* shared_strings = nullptr;
  const Styles* styles = nullptr;
  bool date1904 = false;
};

struct CellTextResult {
  std::string_view text;
  bool from_table = false;
};

CellTextResult CellText(const RawCell& cell, const CellContext& context, std::string& scratch);

}  // namespace workbook
