/*
 * Reads a whole file into a string in a single positioned read through platform::InputFile,
 * passing on the error of whichever step fails, opening or reading.
 */
#include "reference/files.h"

#include <cstddef>

#include "platform/platform.h"

namespace reference {

Result<std::string> ReadWholeFile(const std::string& path) {
  Result<platform::InputFile> file = platform::InputFile::Open(path);
  if (!file) return std::move(file).error();
  std::string bytes(static_cast<std::size_t>(file.value().size()), '\0');
  if (const uint32_t read = file.value().ReadAt(0, bytes.data(), bytes.size());
      read != platform::InputFile::kReadDone) {
    return Error{file.value().ReadError(read)};
  }
  return bytes;
}

}  // namespace reference
