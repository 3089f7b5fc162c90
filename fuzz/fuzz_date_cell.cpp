// Fuzz target: the ISO 8601 value of a "d" cell read as a serial number.
// Whatever the text, the answer is nothing or a number text that the number
// parser reads back: anything else traps.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numfmt/number_text.h"
#include "workbook/cell_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view value(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> serial = workbook::DateCellSerial(value);
  if (serial && !numfmt::ParseNumber(*serial)) __builtin_trap();
  return 0;
}
