// Texts kept for as long as their arena: copies of texts whose own storage
// is about to go, packed into large blocks (platform::AllocateLargeBlock)
// filled front to back, so that a kept text costs its bytes and nothing per
// text. A kept text never moves; Clear lets go of all of them at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace folding {

class TextArena {
 public:
  // A copy of `text`, valid until Clear or the arena goes; empty for an
  // empty text.
  std::string_view Store(std::string_view text);
  void Clear();

 private:
  static constexpr std::size_t kChunkSize = platform::kLargePageSize;
  std::vector<platform::LargeBlock> chunks_;
  std::vector<std::unique_ptr<char[]>> long_texts_;  // each longer than a quarter chunk
  std::size_t used_ = kChunkSize;
};

}  // namespace folding
