#include "diagnostics.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "text/decimal.h"

namespace {

std::mutex log_mutex;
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
  std::lock_guard<std::mutex> lock(log_mutex);
  platform::WriteStandardError(line);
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
  if (abort_cleanup) {
    auto cleanup = std::move(abort_cleanup);
    abort_cleanup = nullptr;
    cleanup();
  }
  std::string text = FormatAbortText(message, CurrentTrace());
  {
    std::lock_guard<std::mutex> lock(log_mutex);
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

TraceScope::TraceScope(const char* what) : frame_(trace_frames.size()) { trace_frames.push_back(what); }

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
