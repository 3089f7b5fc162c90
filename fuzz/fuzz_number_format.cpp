// Fuzz target: the number-format engine alone, from format code to shown text.
//
// Input: one control byte, the stored value text, a NUL byte, then the format
// code (the rest of the input). The control byte's low three bits pick the
// cell kind (modulo the five kinds), bit 3 the 1904 date system. The value is
// prepared the way the cell values prepare it for its kind before the code
// renders it; a text without a NUL is all value, rendered under "General".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numfmt/number_format.h"
#include "numfmt/number_text.h"
#include "reference/number_formats.h"
#include "workbook/cell_values.h"

namespace {

constexpr numfmt::CellKind kKinds[] = {
    numfmt::CellKind::kNumber,       numfmt::CellKind::kDate,         numfmt::CellKind::kBoolean,
    numfmt::CellKind::kInlineString, numfmt::CellKind::kSharedString,
};
constexpr uint8_t kKindBits = 0x07;
constexpr uint8_t kDate1904Bit = 0x08;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t nul = rest.find('\0');
  std::string_view stored = rest.substr(0, nul);
  std::string_view code = nul == std::string_view::npos ? std::string_view("General") : rest.substr(nul + 1);

  const numfmt::CellKind kind = kKinds[(control & kKindBits) % std::size(kKinds)];
  const bool date1904 = (control & kDate1904Bit) != 0;

  std::string value(stored);
  if (kind == numfmt::CellKind::kNumber) {
    value = reference::RenderStoredNumber(stored);
  } else if (kind == numfmt::CellKind::kDate) {
    if (std::optional<std::string> serial = workbook::DateCellSerial(stored)) value = std::move(*serial);
  }
  std::string shown = reference::FormatWithCode(value, kind, code, date1904);
  volatile std::size_t sink = shown.size();
  (void)sink;
  return 0;
}
