// Log lines and the abnormal end: the only two ways the program speaks on the
// standard error.
//
// LogLine formats one time-stamped line and writes it in a single write under
// a lock; a line that cannot be written is dropped. While a LogBatch lives,
// lines are gathered instead and written in batches of whole lines, the same
// bytes in the same order; a batch that cannot be written is dropped as a
// line is. Whatever waits goes out before any other text on the standard
// error (the abnormal end's included) and when the batch goes. AbortRun runs the
// registered clean-up, writes "panic: " with the message, an empty line and a
// trace of the active stage and operation, and ends the process with status 2.
// Nothing here writes to the standard output.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/platform.h"

// One operand of a log line: a text, written unchanged, or a signed integer.
class LogOperand {
 public:
  LogOperand(std::string_view text) : text_(text), is_text_(true) {}
  LogOperand(const char* text) : text_(text), is_text_(true) {}
  LogOperand(const std::string& text) : text_(text), is_text_(true) {}
  template <std::integral Integer>
  LogOperand(Integer number) : number_(static_cast<int64_t>(number)) {}

  void AppendTo(std::string& out) const;
  // Writes the operand at `out`, where `room` bytes are free: the bytes
  // written, or kNoRoom (nothing written) when they would not fit.
  static constexpr std::size_t kNoRoom = ~std::size_t{0};
  std::size_t CopyTo(char* out, std::size_t room) const;

 private:
  std::string_view text_;
  int64_t number_ = 0;
  bool is_text_ = false;
};

// The whole line for `operands` at `time`: "YYYY/MM/DD hh:mm:ss ", the
// operands joined by single spaces, and a line feed.
std::string FormatLogLine(const platform::LocalTime& time, std::initializer_list<LogOperand> operands);

// Logs one line with the present local time.
void LogLine(std::initializer_list<LogOperand> operands);

// While one lives, LogLine gathers its lines (each with the time of its own
// call) and writes them a batch at a time, up to kLogBatchBytes a write, so
// that many lines cost a few system calls instead of one each; a line longer
// than that goes out alone. The lines waiting are written when the last
// LogBatch goes, and by AbortRun before its own text. Nests; allocates
// nothing.
class LogBatch {
 public:
  static constexpr std::size_t kLogBatchBytes = std::size_t{16} << 10;

  LogBatch();
  ~LogBatch();
  LogBatch(const LogBatch&) = delete;
  LogBatch& operator=(const LogBatch&) = delete;
};

// The text AbortRun writes: "panic: " and the message, each line feed inside
// it followed by a tab, a line feed, an empty line and the trace lines.
std::string FormatAbortText(std::string_view message, std::string_view trace);

// Registers the clean-up that AbortRun runs first (closing the output file).
// A later registration replaces the earlier one; an empty function clears it.
void SetAbortCleanup(std::function<void()> cleanup);

// Ends the run abnormally with `message`; never returns.
[[noreturn]] void AbortRun(std::string_view message);

// Makes a failed allocation end the run through AbortRun with "out of
// memory" instead of terminating the process: a reserve kept from the start
// is freed first, so that writing the message has room.
void EndRunWhenMemoryRunsOut();

// Marks a stage of the run or an operation within it for the trace of an
// abnormal end, for as long as the scope lives. `what` must outlive it (or
// its replacement); nullptr marks nothing until Replace names it.
class TraceScope {
 public:
  explicit TraceScope(const char* what);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

  // Names what the scope marks from now on (nullptr: nothing).
  void Replace(const char* what);

 private:
  std::size_t frame_;
};

// The trace of the scopes active now, outermost first, one per line, each
// indented by a tab.
std::string CurrentTrace();
