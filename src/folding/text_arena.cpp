#include "folding/text_arena.h"

#include <cstring>

#include "text/bytes.h"

namespace folding {

std::string_view TextArena::Store(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > kChunkSize / 4) {
    // A long text gets a block of its own, so chunks are never wasted on it.
    long_texts_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    std::memcpy(long_texts_.back().get(), text.data(), text.size());
    return std::string_view(long_texts_.back().get(), text.size());
  }
  if (kChunkSize - used_ < text.size()) {
    chunks_.push_back(platform::AllocateLargeBlock(kChunkSize));
    used_ = 0;
  }
  char* at = reinterpret_cast<char*>(chunks_.back().get()) + used_;
  text::CopyBytes(at, text.data(), text.size());
  used_ += text.size();
  return std::string_view(at, text.size());
}

void TextArena::Clear() {
  chunks_.clear();
  long_texts_.clear();
  used_ = kChunkSize;
}

}  // namespace folding
