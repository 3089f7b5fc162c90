// Builds small MS-CFB compound files (version 3, 512-byte sectors) for tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct CompoundOptions {
  // Streams below this size live in the mini stream (64-byte sectors in the
  // root entry's stream, chained by the mini FAT); with 0, every stream is in
  // regular sectors.
  uint32_t mini_stream_cutoff = 0;
  // Makes the last stream's chain (regular or mini) point back to its first
  // sector, and declares it longer than it is, so that a reader following it
  // would go round.
  bool loop_last_chain = false;
};

// A compound file whose root storage holds the named streams.
std::string BuildCompoundFile(const std::vector<std::pair<std::u16string, std::string>>& streams,
                              const CompoundOptions& options = {});

}  // namespace testing_support
