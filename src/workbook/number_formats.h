// The number formats of one workbook: which format code each cell style
// names, and the text a styled cell shows through it.
//
// Takes the workbook's styles (the number-format id of each cell format and
// the workbook's own codes) and whether its dates count from 1904. Each code is
// read once, on the first cell of a style that names it; the built-in codes
// serve the ids the workbook does not define. Since a shown text depends on
// the code, the cell's kind and its text alone, and sheets repeat the same few
// values under the same few codes, the last renderings of a few hundred
// distinct inputs are kept and given back again. Never fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "numfmt/number_format.h"
#include "workbook/styles.h"

namespace workbook {

// Not for use from several threads at once. `styles` must outlive it, so it
// is neither copied nor moved.
class NumberFormats {
 public:
  NumberFormats(const Styles& styles, bool date1904);
  ~NumberFormats();
  NumberFormats(const NumberFormats&) = delete;
  NumberFormats& operator=(const NumberFormats&) = delete;

  // The text to show for `text` under `style`. Gives back `text` itself when
  // it is shown unchanged, else a view of `out` or of a rendering kept here,
  // valid until the next call. `text` must not view `out`.
  std::string_view FormatCellText(std::string_view text, int64_t style, numfmt::CellKind kind, std::string& out);

 private:
  struct Cache;
  const Styles& styles_;
  bool date1904_;
  std::unique_ptr<Cache> cache_;
};

}  // namespace workbook
