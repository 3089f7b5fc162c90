/*
 * Keeps size_ in step with the blocks: places below it hold live records, the rest are raw bytes.
 */
#include "folding/record_list.h"

#include <memory>
#include <new>
#include <utility>

namespace folding {

RecordList::~RecordList() { clear(); }

RecordList::RecordList(RecordList&& other) noexcept
    : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {
  other.blocks_.clear();
}

RecordList& RecordList::operator=(RecordList&& other) noexcept {
  if (this != &other) {
    clear();
    blocks_ = std::move(other.blocks_);
    size_ = std::exchange(other.size_, 0);
    other.blocks_.clear();
  }
  return *this;
}

void RecordList::push_back(Aplikace2&& app) {
  // True at sizes 0, kPerBlock, 2 * kPerBlock and so on, when no place is free.
  if (size_ == blocks_.size() * kPerBlock) blocks_.push_back(platform::AllocateLargeBlock(platform::kLargePageSize));
  ::new (Place(size_)) Aplikace2(std::move(app));
  ++size_;
}

void RecordList::clear() {
  // Must come before the blocks go: they hold plain bytes, so freeing them would not release each
  // AllYears.
  for (std::size_t i = 0; i < size_; ++i) std::destroy_at(Slot(i));
  size_ = 0;
  blocks_.clear();
}

}  // namespace folding
