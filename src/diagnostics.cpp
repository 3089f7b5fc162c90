#include "diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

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

void OnOutOfMemory() {
  memory_reserve.reset();
  std::set_new_handler(nullptr);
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
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number_).ptr;
  out.append(digits, end);
}

std::string FormatLogLine(const platform::LocalTime& time, std::initializer_list<LogOperand> operands) {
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

void LogLine(std::initializer_list<LogOperand> operands) {
  // The clock is read before anything is formatted: the line carries the
  // moment of the call.
  platform::LocalTime now = platform::Now();
  std::string line = FormatLogLine(now, operands);
  std::lock_guard<platform::Mutex> lock(log_mutex);
  if (open_batches == 0) {
    platform::WriteStandardError(line);
    return;
  }
  if (line.size() > sizeof pending_lines - pending_size) WritePendingLines();
  if (line.size() > sizeof pending_lines) {
    platform::WriteStandardError(line);
    return;
  }
  std::memcpy(pending_lines + pending_size, line.data(), line.size());
  pending_size += line.size();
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
  trace_frames.reserve(16);
  std::set_new_handler(OnOutOfMemory);
}

TraceScope::TraceScope(const char* what) { trace_frames.push_back(what); }

TraceScope::~TraceScope() { trace_frames.pop_back(); }

std::string CurrentTrace() {
  std::string trace;
  for (const char* frame : trace_frames) {
    trace.push_back('\t');
    trace.append(frame);
    trace.push_back('\n');
  }
  return trace;
}
