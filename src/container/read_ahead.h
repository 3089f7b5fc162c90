// One member read ahead: a helper thread reads its data from the archive and
// inflates it into a small ring of buffers while the caller works through the
// pieces already there.
//
// Takes a MemberReader (opened, nothing read yet) and gives back its bytes in
// order, piece by piece, with the same checks and messages: the member's size
// and CRC-32 are checked as its last piece comes. Memory is bounded by the
// ring (a few pieces) and by the one token the caller asks to keep whole. The
// helper thread allocates nothing (the member reader reads the archive into
// its own buffer) and speaks to no one but this object; it
// stops and is joined when the object goes, whatever state the reading is in.
// When no thread can be started, the pieces are inflated on demand by the
// caller's own thread, with the same results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "container/zip.h"
#include "platform/platform.h"
#include "result.h"

namespace container {

struct ReadAheadOptions {
  std::size_t piece_size = std::size_t{1} << 18;  // bytes inflated into one buffer
  std::size_t pieces = 4;                         // buffers in the ring, at least 2
  std::size_t keep_room = std::size_t{1} << 14;   // room before each buffer for kept bytes
  bool thread = true;                             // false: inflate on demand, no helper thread
};

class ReadAhead {
 public:
  struct Piece {
    std::string_view bytes;
    bool last = false;  // the member ends with these bytes and passed its checks
  };

  explicit ReadAhead(MemberReader reader, const ReadAheadOptions& options = {});
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ReadAhead(ReadAhead&&) = delete;
  ReadAhead& operator=(ReadAhead&&) = delete;

  // The next bytes of the member, `keep` first: `keep` is empty or the end of
  // the piece given last, which the caller has not used up and needs again
  // in one run with what follows. The previous piece is invalid afterwards.
  // After the last piece, gives back `keep` alone, again marked last. A piece
  // is never empty unless it is the last. Errors: those of MemberReader::Read;
  // after an error every call gives it back.
  Result<Piece> Next(std::string_view keep);

  // Whether a helper thread inflates the member (false when none could be
  // started, or the options asked for none).
  bool threaded() const { return thread_.joinable(); }

 private:
  struct Slot {
    std::unique_ptr<char[]> memory;  // keep_room bytes, then piece_size bytes
    std::size_t size = 0;
    MemberReader::Fault fault = MemberReader::Fault::kNone;
    bool last = false;
  };

  char* Data(Slot& slot) const { return slot.memory.get() + options_.keep_room; }
  // Inflates the next piece into `slot` (by whichever thread owns it now).
  void Fill(Slot& slot);
  void Produce();
  // Waits for piece number `index` and gives back its slot.
  Slot& Await(uint64_t index);
  // Hands every piece before `index` back to the helper.
  void Release(uint64_t index);
  // `keep` and what follows it, gathered in the spill buffer until there are
  // at least twice as many bytes as `keep`, so that a long token is scanned a
  // bounded number of times.
  Result<Piece> Spill(std::string_view keep);

  MemberReader reader_;
  const ReadAheadOptions options_;
  std::vector<Slot> slots_;

  // The system's own lock and conditions: each hand-off between the two
  // threads goes through them.
  platform::Mutex mutex_;
  platform::Condition filled_changed_;
  platform::Condition released_changed_;
  uint64_t filled_ = 0;    // pieces the helper has finished
  uint64_t released_ = 0;  // pieces the caller has handed back
  bool stop_ = false;
  bool sleeping_ = false;  // the helper waits for released_ to reach resume_at_
  uint64_t resume_at_ = 0;

  // The caller's side, touched by its thread only.
  uint64_t next_ = 0;   // the piece the next call takes
  bool ended_ = false;  // the last piece has been taken
  bool failed_ = false;
  MemberReader::Fault fault_ = MemberReader::Fault::kNone;
  std::unique_ptr<char[]> spill_;
  std::size_t spill_capacity_ = 0;

  std::thread thread_;
};

}  // namespace container
