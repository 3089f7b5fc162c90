#include "workbook/parallel_rows.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "container/read_ahead.h"
#include "platform/platform.h"
#include "text/ascii.h"
#include "text/encodings.h"
#include "workbook/row_chunk.h"

namespace workbook {

using container::ReadAhead;

namespace {

// One stretch of the part: its bytes, and once a worker has read it, its rows.
struct Chunk {
  uint64_t index = 0;
  std::string bytes;
  bool first = false;
  bool last = false;
  RowChunk rows;
  bool done = false;  // guarded by the workers' mutex
};

// Threads that read the stretches handed to them, in that order, each with a
// ChunkReader of its own. Stops and joins them when it goes (a stretch being
// read is finished first, those waiting are left).
class ChunkWorkers {
 public:
  ChunkWorkers(const ChunkSource& source, unsigned count) : source_(source) {
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads_.emplace_back(&ChunkWorkers::Work, this);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started do the work
      }
    }
  }
  ~ChunkWorkers() {
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      stop_ = true;
    }
    work_changed_.NotifyAll();
    for (std::thread& thread : threads_) thread.join();
  }
  ChunkWorkers(const ChunkWorkers&) = delete;
  ChunkWorkers& operator=(const ChunkWorkers&) = delete;

  bool started() const { return !threads_.empty(); }

  void Submit(Chunk* chunk) {
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      chunk->done = false;
      todo_.push_back(chunk);
    }
    work_changed_.NotifyOne();
  }

  // Waits until `chunk` has been read.
  void Await(Chunk* chunk) {
    std::lock_guard<platform::Mutex> lock(mutex_);
    done_changed_.Wait(mutex_, [chunk] { return chunk->done; });
  }

 private:
  void Work() {
    ChunkReader reader(source_);
    for (;;) {
      Chunk* chunk;
      {
        std::lock_guard<platform::Mutex> lock(mutex_);
        work_changed_.Wait(mutex_, [this] { return stop_ || !todo_.empty(); });
        if (stop_) return;
        chunk = todo_.front();
        todo_.pop_front();
      }
      reader.Read(chunk->bytes, chunk->first, chunk->last, chunk->rows);
      {
        std::lock_guard<platform::Mutex> lock(mutex_);
        chunk->done = true;
      }
      done_changed_.NotifyAll();
    }
  }

  const ChunkSource& source_;
  platform::Mutex mutex_;
  platform::Condition work_changed_;
  platform::Condition done_changed_;
  std::deque<Chunk*> todo_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// One parallel reading: the input side (a feeder thread of its own) takes the
// inflated pieces and cuts them into stretches for the workers, the output
// side (the calling thread) hands their rows to the sink in order.
class RowsInParallel {
 public:
  RowsInParallel(PartStream& stream, RowSink& sink, const ParallelOptions& options)
      : stream_(stream),
        sink_(sink),
        chunk_bytes_(std::max<std::size_t>(options.chunk_bytes, 1)),
        max_chunk_bytes_(std::max(options.max_chunk_bytes, chunk_bytes_)),
        slice_(std::clamp<std::size_t>(chunk_bytes_, 64, 4096)),
        in_flight_(
            std::max<std::size_t>(options.in_flight != 0 ? options.in_flight : 2 * std::size_t{options.workers}, 2)) {}

  // The outcome of the reading, or nothing when the part must be read in
  // order instead. `head` starts the part (without its byte-order mark);
  // `head_last` when the part ends with it.
  std::optional<Result<void>> Read(ChunkWorkers& workers, std::string_view head, bool head_last) {
    workers_ = &workers;
    open_ = NewChunk();
    open_->first = true;
    pending_ = head;
    pending_last_ = head_last;
    stream_last_ = head_last;
    try {
      feeder_ = std::thread(&RowsInParallel::Feed, this);
    } catch (const std::system_error&) {
      return std::nullopt;
    }
    std::optional<Result<void>> outcome;
    for (;;) {
      Chunk* chunk = NextChunk();
      if (chunk == nullptr) {
        // The input ended without a last stretch: a fault of the stream
        // after the stretches passed on, or no row element to cut at.
        if (!cut_failed_ && stream_error_) outcome = Result<void>(*stream_error_);
        break;
      }
      workers.Await(chunk);
      if (!PassOn(chunk, outcome)) break;
    }
    StopFeeder();
    return outcome;
  }

  ~RowsInParallel() { StopFeeder(); }
  RowsInParallel(const RowsInParallel&) = delete;
  RowsInParallel& operator=(const RowsInParallel&) = delete;

  // Whether the sink has received any row.
  bool delivered() const { return delivered_ > 0; }
  std::size_t stretches() const { return stretches_; }

 private:
  // The feeder: fills and hands on stretches while fewer than in_flight_
  // wait to be passed on, until the input ends, a stretch finds no row
  // element to end at, or the output side stops it.
  void Feed() {
    for (;;) {
      {
        std::lock_guard<platform::Mutex> lock(mutex_);
        room_changed_.Wait(mutex_, [this] { return stop_feeding_ || queue_.size() < in_flight_; });
        if (stop_feeding_) break;
      }
      if (!Fill()) {
        cut_failed_ = true;
        break;
      }
      if (input_done_) break;
    }
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      fed_ = true;
    }
    queued_changed_.NotifyAll();
  }

  // Stops the feeder and waits for it: afterwards the stream and the input
  // side's state belong to the calling thread.
  void StopFeeder() {
    if (!feeder_.joinable()) return;
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      stop_feeding_ = true;
    }
    room_changed_.NotifyAll();
    feeder_.join();
  }

  // The next stretch handed on by the feeder, in order; nullptr once the
  // feeder has ended and none is left.
  Chunk* NextChunk() {
    Chunk* chunk = nullptr;
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      queued_changed_.Wait(mutex_, [this] { return fed_ || !queue_.empty(); });
      if (queue_.empty()) return nullptr;
      chunk = queue_.front();
      queue_.pop_front();
    }
    room_changed_.NotifyOne();
    return chunk;
  }

  // Waits until the feeder has handed on another stretch or ended; true
  // when it ended with none.
  bool FedNoMore() {
    std::lock_guard<platform::Mutex> lock(mutex_);
    queued_changed_.Wait(mutex_, [this] { return fed_ || !queue_.empty(); });
    return queue_.empty();
  }

  Chunk* NewChunk() {
    Chunk* chunk = nullptr;
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      if (free_.empty()) {
        chunks_.push_back(std::make_unique<Chunk>());
        free_.push_back(chunks_.back().get());
      }
      chunk = free_.back();
      free_.pop_back();
    }
    chunk->index = next_index_++;
    chunk->bytes.clear();
    chunk->first = false;
    chunk->last = false;
    return chunk;
  }

  void SubmitOpen(bool last) {
    open_->last = last;
    Submit(open_);
    open_ = last ? nullptr : NewChunk();
    search_from_ = 0;
  }

  // Hands `chunk` to the workers and queues it for the output side.
  void Submit(Chunk* chunk) {
    workers_->Submit(chunk);
    {
      std::lock_guard<platform::Mutex> lock(mutex_);
      queue_.push_back(chunk);
    }
    queued_changed_.NotifyOne();
  }

  // Takes input until a stretch has been handed to the workers or the input
  // has ended. False when the stretch found no row element to end at. Once
  // a stretch holds chunk_bytes_, the piece is added in slices, so that what
  // follows a cut and is copied into the next stretch stays small.
  bool Fill() {
    while (!input_done_) {
      const std::size_t size = open_->bytes.size();
      if (size >= chunk_bytes_ && Cut()) return true;
      if (size > max_chunk_bytes_) return false;
      if (pending_.empty()) {
        if (pending_last_) {
          input_done_ = true;
          SubmitOpen(true);
          return true;
        }
        Result<ReadAhead::Piece> piece = stream_.Next({});
        if (!piece) {
          // The rows before the fault come first, as in order.
          stream_error_ = std::move(piece).error();
          input_done_ = true;
          if (!open_->bytes.empty()) SubmitOpen(false);
          return true;
        }
        pending_ = piece.value().bytes;
        pending_last_ = piece.value().last;
        stream_last_ = pending_last_;
        continue;
      }
      const std::size_t take =
          std::min(pending_.size(), std::max(size < chunk_bytes_ ? chunk_bytes_ - size : 0, slice_));
      open_->bytes.append(pending_.substr(0, take));
      pending_.remove_prefix(take);
    }
    return true;
  }

  // Ends the open stretch at the first "<row" at or after chunk_bytes_ that
  // follows the end of a tag (white space between allowed) and is followed
  // by white space, '>' or '/'; what follows goes to the next stretch. False
  // when there is none yet. Each byte is searched once.
  bool Cut() {
    std::string& bytes = open_->bytes;
    std::size_t at = std::max(search_from_, chunk_bytes_);
    for (;;) {
      at = bytes.find("<row", at);
      if (at == std::string::npos) {
        search_from_ = bytes.size() >= 3 ? std::max(bytes.size() - 3, chunk_bytes_) : chunk_bytes_;
        return false;
      }
      if (at + 4 >= bytes.size()) {
        search_from_ = at;
        return false;
      }
      const char after = bytes[at + 4];
      if (text::IsXmlWhiteSpace(after) || after == '>' || after == '/') {
        std::size_t before = at;
        while (before > 0 && text::IsXmlWhiteSpace(bytes[before - 1])) --before;
        if (before > 0 && bytes[before - 1] == '>') break;
      }
      ++at;
    }
    Chunk* next = NewChunk();
    next->bytes.assign(bytes, at, std::string::npos);
    bytes.resize(at);
    Chunk* cut = open_;
    open_ = next;
    cut->last = false;
    Submit(cut);
    search_from_ = 0;
    return true;
  }

  // Hands on the rows of the next stretch in order. False when the reading
  // is over: with its outcome in `outcome`, or without one when the part
  // must be read in order.
  bool PassOn(Chunk* chunk, std::optional<Result<void>>& outcome) {
    const RowChunk& rows = chunk->rows;
    if (rows.end == RowChunk::End::kCannot) return false;
    if (!chunk->first) {
      if (rows.first_row_started) {
        // Its first row must begin a new entry, as the guess it was read on.
        if (rows.first_row == 0 || rows.first_row <= entry_) return false;
        PassOnTail();
      } else if (rows.end != RowChunk::End::kFailed && rows.end != RowChunk::End::kOpen) {
        return false;
      }
    }
    kept_.push_back(chunk);
    ++stretches_;
    for (std::size_t i = 0; i < rows.tail; ++i) Deliver(chunk, i);
    switch (rows.end) {
      case RowChunk::End::kBoundary:
        entry_ = rows.last_entry;
        tail_ = chunk;
        return true;
      case RowChunk::End::kSheetEnd:
        // As in order: the rest of the member for its checks, then the last
        // entry and the end of the rows.
        StopFeeder();
        if (Result<void> finished = stream_.Finish(stream_last_); !finished) {
          outcome = std::move(finished);
          return false;
        }
        tail_ = chunk;
        PassOnTail();
        sink_.EndOfRows();
        outcome = Result<void>();
        return false;
      case RowChunk::End::kFailed:
        outcome = Result<void>(Error{rows.message});
        return false;
      case RowChunk::End::kOpen:
        // Good only when the stream failed right after these bytes.
        if (FedNoMore() && !cut_failed_ && stream_error_) outcome = Result<void>(*stream_error_);
        return false;
      case RowChunk::End::kCannot:
        break;
    }
    return false;
  }

  // The tail of the stretch before: its open entry, now ended.
  void PassOnTail() {
    if (tail_ == nullptr) return;
    for (std::size_t i = tail_->rows.tail; i < tail_->rows.rows(); ++i) Deliver(tail_, i);
    tail_ = nullptr;
  }

  // Hands row `i` of `chunk` to the sink, after the empty rows before it.
  void Deliver(Chunk* chunk, std::size_t i) {
    const int64_t base = chunk->first ? 1 : chunk->rows.first_row;
    const int64_t number = base + static_cast<int64_t>(i);
    for (; delivered_ + 1 < number; ++delivered_) {
      sink_.Row({});
      Release(chunk);
    }
    sink_.Row(chunk->rows.Row(i));
    delivered_ = number;
    Release(chunk);
  }

  // After a row of `owner`: the texts of earlier stretches are no longer
  // viewed, their chunks go back to be filled again.
  void Release(const Chunk* owner) {
    if (kept_.empty() || kept_.front()->index >= owner->index) return;
    std::lock_guard<platform::Mutex> lock(mutex_);
    while (!kept_.empty() && kept_.front()->index < owner->index) {
      free_.push_back(kept_.front());
      kept_.pop_front();
    }
  }

  PartStream& stream_;
  RowSink& sink_;
  ChunkWorkers* workers_ = nullptr;
  const std::size_t chunk_bytes_;
  const std::size_t max_chunk_bytes_;
  const std::size_t slice_;
  const std::size_t in_flight_;

  // Between the two sides: every chunk made and those free to be filled
  // again, the stretches handed on and not yet taken, and whether the
  // feeder has ended or is to stop.
  platform::Mutex mutex_;
  platform::Condition queued_changed_;
  platform::Condition room_changed_;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<Chunk*> free_;
  std::deque<Chunk*> queue_;
  bool fed_ = false;
  bool stop_feeding_ = false;
  std::thread feeder_;

  // The input side, the feeder's until it has ended (or been stopped); read
  // by the calling thread only after that.
  uint64_t next_index_ = 0;
  bool cut_failed_ = false;  // no row element to end a stretch at
  Chunk* open_ = nullptr;    // being filled
  std::size_t search_from_ = 0;
  std::string_view pending_;  // of the piece taken last, not yet added
  bool pending_last_ = false;
  bool input_done_ = false;   // everything added, or the stream failed
  bool stream_last_ = false;  // the last piece taken
  std::optional<Error> stream_error_;

  // The output side.
  std::deque<Chunk*> kept_;  // passed on, their texts perhaps still viewed
  Chunk* tail_ = nullptr;    // passed on but for its tail
  int64_t delivered_ = 0;    // rows handed to the sink
  int64_t entry_ = 0;        // the entry at the end of the stretches passed on
  std::size_t stretches_ = 0;
};

}  // namespace

ParallelOptions DefaultParallelOptions() {
  ParallelOptions options;
  const unsigned processors = platform::UsableProcessors();
  // Up to two processors the scanning is most of the work, and a worker
  // for each does best; from three on, the calling thread (handing the rows
  // on, folding, writing) needs one to itself.
  options.workers = processors <= 2 ? processors : std::min(processors - 1, kMaxSheetWorkers);
#ifdef YEARLOOM_TEST_CHUNK_BYTES
  options.chunk_bytes = YEARLOOM_TEST_CHUNK_BYTES;
  options.workers = std::max(options.workers, 2u);
#endif
  return options;
}

namespace {

// The parallel reading, or nothing when the part is to be read in order
// (after the sink has been told Restart, if it received rows).
std::optional<Result<void>> ReadInParallel(Workbook& workbook, std::string_view sheet_name, RowSink& sink,
                                           const ParallelOptions& options, ParallelReport& report) {
  if (options.workers <= 1) return std::nullopt;
  Result<const SheetEntry*> found = FindSheetToRead(workbook, sheet_name);
  if (!found) return std::nullopt;

  std::optional<Result<void>> outcome;
  bool delivered = false;
  {
    // Larger pieces than the reading in order takes: the feeder copies them
    // into stretches at once, and fewer, longer runs keep the inflating
    // helper (the one step that stays serial) busier.
    container::ReadAheadOptions ahead;
    ahead.piece_size = std::size_t{1} << 20;
    Result<std::unique_ptr<PartStream>> opened = PartStream::Open(workbook, found.value()->part, ahead);
    if (!opened) return std::nullopt;
    PartStream& stream = *opened.value();

    // The head, as the reading in order takes it: a part in another encoding
    // than UTF-8 (decoded whole there), an empty one or a fault this early
    // are left to that reading.
    Result<ReadAhead::Piece> first = stream.Next({});
    if (!first) return std::nullopt;
    ReadAhead::Piece piece = first.value();
    while (piece.bytes.size() < kSheetHeadSize && !piece.last) {
      Result<ReadAhead::Piece> more = stream.Next(piece.bytes);
      if (!more) break;
      piece = more.value();
    }
    if (piece.bytes.size() < kSheetHeadSize && !piece.last) return std::nullopt;
    if (piece.bytes.empty()) return std::nullopt;
    Result<text::PartText> decoded = text::DecodePart(piece.bytes);
    if (!decoded || !decoded.value().is_view()) return std::nullopt;
    piece.bytes.remove_prefix(static_cast<std::size_t>(decoded.value().text().data() - piece.bytes.data()));

    ChunkSource source;
    source.sheet_name = sheet_name;
    source.shared_parts = workbook.LoadSharedParts();
    source.shared_strings = &workbook.shared_strings();
    source.styles = &workbook.styles();
    source.date1904 = workbook.date1904();

    RowsInParallel reading(stream, sink, options);
    ChunkWorkers workers(source, options.workers);
    if (!workers.started()) return std::nullopt;
    outcome = reading.Read(workers, piece.bytes, piece.last);
    delivered = reading.delivered();
    report.stretches = reading.stretches();
  }
  if (!outcome && delivered) sink.Restart();
  return outcome;
}

}  // namespace

Result<void> ReadSheetRowsParallel(Workbook& workbook, std::string_view sheet_name, RowSink& sink,
                                   const ParallelOptions& options) {
  ParallelReport report;
  std::optional<Result<void>> outcome = ReadInParallel(workbook, sheet_name, sink, options, report);
  report.in_order = !outcome;
  if (options.report != nullptr) *options.report = report;
  if (outcome) return std::move(*outcome);
  return ReadSheetRowsInOrder(workbook, sheet_name, sink);
}

}  // namespace workbook
