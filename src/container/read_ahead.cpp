#include "container/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

namespace container {

ReadAhead::ReadAhead(MemberReader reader, const ReadAheadOptions& options)
    : reader_(std::move(reader)), options_(options), slots_(std::max<std::size_t>(options.pieces, 2)) {
  for (Slot& slot : slots_) {
    slot.memory = std::make_unique_for_overwrite<char[]>(options_.keep_room + options_.piece_size);
  }
  if (!options_.thread) return;
  try {
    thread_ = std::thread(&ReadAhead::Produce, this);
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): the caller inflates on demand.
  }
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<platform::Mutex> lock(mutex_);
    stop_ = true;
  }
  released_changed_.NotifyAll();
  if (thread_.joinable()) thread_.join();
}

void ReadAhead::Fill(Slot& slot) {
  slot.size = 0;
  slot.fault = MemberReader::Fault::kNone;
  slot.last = false;
  char* data = Data(slot);
  while (slot.size < options_.piece_size) {
    std::size_t got = 0;
    slot.fault = reader_.ReadInto(data + slot.size, options_.piece_size - slot.size, got);
    if (slot.fault != MemberReader::Fault::kNone) return;
    if (got == 0) {
      slot.last = true;
      return;
    }
    slot.size += got;
  }
}

void ReadAhead::Produce() {
  for (uint64_t index = 0;; ++index) {
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      if (!stop_ && index - released_ >= slots_.size()) {
        // The ring is full: sleep until half of it is free again, so that
        // one wake-up (a system call on the caller's side) serves several
        // pieces instead of one.
        resume_at_ = index + (slots_.size() + 1) / 2 - slots_.size();
        sleeping_ = true;
        released_changed_.Wait(mutex_, [&] { return stop_ || released_ >= resume_at_; });
        sleeping_ = false;
      }
      if (stop_) return;
    }
    Slot& slot = slots_[index % slots_.size()];
    Fill(slot);
    const bool done = slot.last || slot.fault != MemberReader::Fault::kNone;
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      filled_ = index + 1;
    }
    filled_changed_.NotifyOne();
    if (done) return;
  }
}

ReadAhead::Slot& ReadAhead::Await(uint64_t index) {
  Slot& slot = slots_[index % slots_.size()];
  if (!thread_.joinable()) {
    Fill(slot);
    return slot;
  }
  std::lock_guard<platform::Mutex> lock(mutex_);
  filled_changed_.Wait(mutex_, [&] { return filled_ > index; });
  return slot;
}

void ReadAhead::Release(uint64_t index) {
  if (!thread_.joinable()) return;
  bool wake;
  {
    std::lock_guard<platform::Mutex> lock(mutex_);
    released_ = index;
    wake = sleeping_ && released_ >= resume_at_;
  }
  if (wake) released_changed_.NotifyOne();
}

Result<ReadAhead::Piece> ReadAhead::Next(std::string_view keep) {
  if (failed_) return Error{reader_.Message(fault_)};
  // Past the end only the kept bytes are left; they stay where they are.
  if (ended_) return Piece{keep, true};
  if (keep.size() > options_.keep_room) return Spill(keep);

  Slot& slot = Await(next_);
  if (slot.fault != MemberReader::Fault::kNone) {
    failed_ = true;
    fault_ = slot.fault;
    return Error{reader_.Message(fault_)};
  }
  // The kept bytes go just before the new ones (they lie in another slot or
  // in the spill buffer, never in this slot); then the previous piece can go
  // back to the helper.
  char* data = Data(slot);
  if (!keep.empty()) std::memcpy(data - keep.size(), keep.data(), keep.size());
  ++next_;
  Release(next_ - 1);
  ended_ = slot.last;
  return Piece{std::string_view(data - keep.size(), keep.size() + slot.size), slot.last};
}

Result<ReadAhead::Piece> ReadAhead::Spill(std::string_view keep) {
  // The kept bytes first: at the front of the spill buffer, into a larger
  // one when they do not leave room for a piece after them.
  const std::size_t needed = keep.size() + options_.piece_size;
  if (spill_capacity_ < needed) {
    const std::size_t capacity = std::max(needed, spill_capacity_ * 2);
    std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(larger.get(), keep.data(), keep.size());
    spill_ = std::move(larger);
    spill_capacity_ = capacity;
  } else if (keep.data() != spill_.get()) {
    std::memmove(spill_.get(), keep.data(), keep.size());
  }
  std::size_t size = keep.size();
  // Everything before the next piece is copied or used up.
  Release(next_);

  const std::size_t wanted = keep.size() * 2;
  while (size < wanted && !ended_) {
    Slot& slot = Await(next_);
    if (slot.fault != MemberReader::Fault::kNone) {
      failed_ = true;
      fault_ = slot.fault;
      return Error{reader_.Message(fault_)};
    }
    if (spill_capacity_ - size < slot.size) {
      const std::size_t capacity = std::max(size + slot.size, spill_capacity_ * 2);
      std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(larger.get(), spill_.get(), size);
      spill_ = std::move(larger);
      spill_capacity_ = capacity;
    }
    std::memcpy(spill_.get() + size, Data(slot), slot.size);
    size += slot.size;
    ended_ = slot.last;
    ++next_;
    Release(next_);
  }
  return Piece{std::string_view(spill_.get(), size), ended_};
}

}  // namespace container
