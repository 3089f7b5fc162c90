// The folded records of a run, in the order they were made.
//
// Records are held in large blocks (platform::AllocateLargeBlock) that never
// move: adding one copies none of those already held, a record's address
// stays the same as long as the list holds it, and memory grows one block at
// a time, filled front to back. (A std::deque would take an allocation per
// record, its nodes being too small for two.) Moving the list moves only the
// blocks' handles. Not for use from several threads at once.
#pragma once

#include <cstddef>
#include <iterator>
#include <new>
#include <vector>

#include "folding/records.h"
#include "platform/platform.h"

namespace folding {

class RecordList {
 public:
  class Iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::forward_iterator_tag;
    using value_type = Aplikace2;
    using difference_type = std::ptrdiff_t;
    using pointer = const Aplikace2*;
    using reference = const Aplikace2&;

    Iterator() = default;
    Iterator(const RecordList* list, std::size_t index) : list_(list), index_(index) {}
    const Aplikace2& operator*() const { return (*list_)[index_]; }
    const Aplikace2* operator->() const { return &(*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const RecordList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  RecordList() = default;
  ~RecordList();
  RecordList(RecordList&& other) noexcept;
  RecordList& operator=(RecordList&& other) noexcept;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;

  void push_back(Aplikace2&& app);
  // Destroys every record; the blocks are given back too.
  void clear();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The record at `index`, which must be below size().
  const Aplikace2& operator[](std::size_t index) const { return *Slot(index); }

  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size_); }

 private:
  static constexpr std::size_t kPerBlock = platform::kLargePageSize / sizeof(Aplikace2);
  static_assert(kPerBlock > 0);

  // The storage of record `index`: a place in its block's bytes, where
  // push_back made the record (std::launder: the block holds bytes, no array
  // of records that pointer arithmetic could walk).
  void* Place(std::size_t index) const {
    return blocks_[index / kPerBlock].get() + index % kPerBlock * sizeof(Aplikace2);
  }
  Aplikace2* Slot(std::size_t index) const { return std::launder(static_cast<Aplikace2*>(Place(index))); }

  std::vector<platform::LargeBlock> blocks_;
  std::size_t size_ = 0;
};

}  // namespace folding
