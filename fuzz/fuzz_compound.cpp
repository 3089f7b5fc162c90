// Fuzz target: the compound-file test, which walks the header, FAT, directory
// and EncryptionInfo stream of whatever file carries the signature.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "container/compound.h"
#include "container/source.h"
#include "workbook/encryption.h"

namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Most mutations of the signature are not worth a run: it is restored, so
  // every input reaches the walk.
  if (bytes.size() >= kSignature.size()) bytes.replace(0, kSignature.size(), kSignature);
  if (!container::IsCompoundFile(bytes)) return 0;
  std::string message = workbook::CompoundFileError(container::MemorySource(std::move(bytes)));
  if (message != "zip: not a valid zip file" && message != "unsupported workbook file format") __builtin_trap();
  return 0;
}
