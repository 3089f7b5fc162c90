// Fuzz target: the ZIP container alone: the central directory, then every
// member inflated whole and, separately, piece by piece.
//
// The last input byte sets the piece size of the piecewise reading (1 to 256
// bytes), so pieces cut the data at every kind of place. Both readings must
// agree on the bytes or on the error: a disagreement traps.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/zip.h"

namespace {

// Reads the member in pieces of `piece` bytes; the bytes or the first error.
Result<std::string> ReadPiecewise(const std::shared_ptr<const container::ByteSource>& archive,
                                  const container::Member& member, std::size_t piece) {
  Result<container::MemberReader> opened = container::MemberReader::Open(archive, member);
  if (!opened) return std::move(opened).error();
  container::MemberReader& reader = opened.value();
  std::string out;
  std::vector<char> buffer(piece);
  for (;;) {
    Result<std::size_t> got = reader.Read(buffer.data(), buffer.size());
    if (!got) return std::move(got).error();
    if (got.value() == 0) return out;
    if (got.value() > buffer.size()) __builtin_trap();
    out.append(buffer.data(), got.value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto archive =
      std::make_shared<const container::MemorySource>(std::string(reinterpret_cast<const char*>(data), size));
  Result<std::vector<container::Member>> members = container::ReadDirectory(*archive);
  if (!members) return 0;
  const std::size_t piece = size == 0 ? 1 : std::size_t{data[size - 1]} + 1;
  for (const container::Member& member : members.value()) {
    Result<std::string> whole = container::Extract(archive, member);
    Result<std::string> pieces = ReadPiecewise(archive, member, piece);
    if (whole.ok() != pieces.ok()) __builtin_trap();
    if (whole.ok() ? whole.value() != pieces.value() : whole.error().message != pieces.error().message) {
      __builtin_trap();
    }
    Result<container::MemberReader> verifying = container::MemberReader::Open(archive, member);
    if (verifying && verifying.value().Verify().ok() != whole.ok()) __builtin_trap();
  }
  return 0;
}
