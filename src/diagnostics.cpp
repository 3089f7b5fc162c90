#include "diagnostics.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "text/bytes.h"
#include "text/decimal.h"

namespace {

// Held while anything is written to the standard error, and while the
// waiting lines change. Nothing is allocated while it is held, so that running
// out of memory (which ends the run through AbortRun, taking it) can never
// find it held by its own thread.
platform::Mutex log_mutex;
// The lines a LogBatch gathers, waiting to be written; guarded by log_mutex.
char pending_lines[LogBatch::kLogBatchBytes];
std::size_t pending_size = 0;
int open_batches = 0;
std::function<void()> abort_cleanup;
std::vector<const char*> trace_frames;

// Room freed when memory runs out, for the few allocations of the abnormal end.
constexpr std::size_t kMemoryReserve = std::size_t{4} << 20;
// A large block: touching it all costs two page faults instead of a thousand.
platform::LargeBlock memory_reserve;

// Whether a thread has met the end of memory and is ending the run, and
// whether this thread is that one.
std::atomic<bool> memory_ran_out{false};
thread_local bool ending_for_memory = false;

// Installed as the new-handler for every thread of the run: the reading's
// threads allocate too, and two of them may run out at once.
void OnOutOfMemory() {
  // The abnormal end itself found no memory, the reserve freed: the run ends
  // without its text, with its status all the same.
  if (ending_for_memory) platform::ExitProcess(2);
  // Another thread is ending the run; this one waits for the process to go,
  // rather than fail an allocation that the code around it cannot take.
  if (memory_ran_out.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  ending_for_memory = true;
  memory_reserve.reset();
  AbortRun("out of memory");
}

// Writes the waiting lines; log_mutex held.
void WritePendingLines() {
  if (pending_size == 0) return;
  platform::WriteStandardError(std::string_view(pending_lines, pending_size));
  pending_size = 0;
}

}  // namespace

void LogOperand::AppendTo(std::string& out) const {
  if (is_text_) {
    out.append(text_);
    return;
  }
  // The longest int64_t, -9223372036854775808, has 20 characters, so the conversion always fits.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number_).ptr;
  out.append(digits, end);
}

namespace {

// Lines up to this long, with a year of four digits (nearly all of them),
// are made on the stack, without an allocation.
constexpr std::size_t kShortLineBytes = 256;

// Two digits of `value` (0 to 99) at `out`.
void PutTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

// The whole line for `operands` at `time` into `out`, giving back its
// length; 0 when the year has other than four digits, a field of the time
// is out of its range, or the line would not fit. The same bytes as the
// general path of FormatLogLine.
std::size_t FormatShortLogLine(const platform::LocalTime& time, std::initializer_list<LogOperand> operands,
                               char (&out)[kShortLineBytes]) {
  const auto in_range = [](int value) { return value >= 0 && value <= 99; };
  if (time.year < 1000 || time.year > 9999 || !in_range(time.month) || !in_range(time.day) || !in_range(time.hour) ||
      !in_range(time.minute) || !in_range(time.second)) {
    return 0;
  }
  const int year = static_cast<int>(time.year);
  PutTwoDigits(out, year / 100);
  PutTwoDigits(out + 2, year % 100);
  out[4] = '/';
  PutTwoDigits(out + 5, time.month);
  out[7] = '/';
  PutTwoDigits(out + 8, time.day);
  out[10] = ' ';
  PutTwoDigits(out + 11, time.hour);
  out[13] = ':';
  PutTwoDigits(out + 14, time.minute);
  out[16] = ':';
  PutTwoDigits(out + 17, time.second);
  out[19] = ' ';
  std::size_t size = 20;
  bool first = true;
  for (const LogOperand& operand : operands) {
    if (!first) {
      if (size == kShortLineBytes) return 0;
      out[size++] = ' ';
    }
    first = false;
    const std::size_t written = operand.CopyTo(out + size, kShortLineBytes - size);
    if (written == LogOperand::kNoRoom) return 0;
    size += written;
  }
  if (size == kShortLineBytes) return 0;
  out[size++] = '\n';
  return size;
}

}  // namespace

std::size_t LogOperand::CopyTo(char* out, std::size_t room) const {
  if (is_text_) {
    if (text_.size() > room) return kNoRoom;
    text::CopyBytes(out, text_.data(), text_.size());
    return text_.size();
  }
  const auto [end, error] = std::to_chars(out, out + room, number_);
  return error == std::errc() ? static_cast<std::size_t>(end - out) : kNoRoom;
}

std::string FormatLogLine(const platform::LocalTime& time, std::initializer_list<LogOperand> operands) {
  char short_line[kShortLineBytes];
  if (const std::size_t size = FormatShortLogLine(time, operands, short_line); size > 0) {
    return std::string(short_line, size);
  }
  std::string line;
  line.reserve(64);
  text::AppendZeroPadded(line, time.year, 4);
  line.push_back('/');
  text::AppendZeroPadded(line, time.month, 2);
  line.push_back('/');
  text::AppendZeroPadded(line, time.day, 2);
  line.push_back(' ');
  text::AppendZeroPadded(line, time.hour, 2);
  line.push_back(':');
  text::AppendZeroPadded(line, time.minute, 2);
  line.push_back(':');
  text::AppendZeroPadded(line, time.second, 2);
  line.push_back(' ');
  bool first = true;
  for (const LogOperand& operand : operands) {
    if (!first) line.push_back(' ');
    first = false;
    operand.AppendTo(line);
  }
  line.push_back('\n');
  return line;
}

namespace {

// Writes `line` now, or adds it to the waiting lines while a batch lives;
// log_mutex held.
void WriteOrKeepLine(std::string_view line) {
  if (open_batches == 0) {
    platform::WriteStandardError(line);
    return;
  }
  if (line.size() > sizeof pending_lines - pending_size) WritePendingLines();
  if (line.size() > sizeof pending_lines) {
    platform::WriteStandardError(line);
    return;
  }
  text::CopyBytes(pending_lines + pending_size, line.data(), line.size());
  pending_size += line.size();
}

}  // namespace

void LogLine(std::initializer_list<LogOperand> operands) {
  // The clock is read before anything is formatted: the line carries the
  // moment of the call.
  platform::LocalTime now = platform::Now();
  char short_line[kShortLineBytes];
  if (const std::size_t size = FormatShortLogLine(now, operands, short_line); size > 0) {
    std::lock_guard<platform::Mutex> lock(log_mutex);
    WriteOrKeepLine(std::string_view(short_line, size));
    return;
  }
  std::string line = FormatLogLine(now, operands);
  std::lock_guard<platform::Mutex> lock(log_mutex);
  WriteOrKeepLine(line);
}

LogBatch::LogBatch() {
  std::lock_guard<platform::Mutex> lock(log_mutex);
  ++open_batches;
}

LogBatch::~LogBatch() {
  std::lock_guard<platform::Mutex> lock(log_mutex);
  if (--open_batches == 0) WritePendingLines();
}

std::string FormatAbortText(std::string_view message, std::string_view trace) {
  std::string text = "panic: ";
  for (char c : message) {
    text.push_back(c);
    if (c == '\n') text.push_back('\t');
  }
  text.append("\n\n");
  text.append(trace);
  return text;
}

void SetAbortCleanup(std::function<void()> cleanup) { abort_cleanup = std::move(cleanup); }

void AbortRun(std::string_view message) {
  // Lines logged before the end go out before anything the end does, as
  // they would have line by line.
  {
    std::lock_guard<platform::Mutex> lock(log_mutex);
    WritePendingLines();
  }
  if (abort_cleanup) {
    auto cleanup = std::move(abort_cleanup);
    abort_cleanup = nullptr;
    cleanup();
  }
  std::string text = FormatAbortText(message, CurrentTrace());
  {
    std::lock_guard<platform::Mutex> lock(log_mutex);
    WritePendingLines();  // any the clean-up logged
    platform::WriteStandardError(text);
  }
  platform::ExitProcess(2);
}

void EndRunWhenMemoryRunsOut() {
  if (!memory_reserve) memory_reserve = platform::AllocateLargeBlock(kMemoryReserve);
  // Touch the reserve so that it is really there when it is needed.
  std::fill(memory_reserve.get(), memory_reserve.get() + kMemoryReserve, std::byte{0});
  // Up to 16 nested scopes then need no allocation of their own.
  trace_frames.reserve(16);
  std::set_new_handler(OnOutOfMemory);
}

TraceScope::TraceScope(const char* what) : frame_(trace_frames.size()) { trace_frames.push_back(what); }

// Removes the newest frame, whichever it is, so scopes must end in the reverse order of their
// start, as local variables do.
TraceScope::~TraceScope() { trace_frames.pop_back(); }

void TraceScope::Replace(const char* what) { trace_frames[frame_] = what; }

std::string CurrentTrace() {
  std::string trace;
  for (const char* frame : trace_frames) {
    if (frame == nullptr) continue;
    trace.push_back('\t');
    trace.append(frame);
    trace.push_back('\n');
  }
  return trace;
}
