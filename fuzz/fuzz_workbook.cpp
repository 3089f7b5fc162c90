// Fuzz target: the bytes of a workbook file through the tool's whole reading
// path (ZIP or compound file, parts, first sheet, records, folding).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "read_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::RunReadPath(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
