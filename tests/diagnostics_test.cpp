/*
 * Checks the text of log lines and of the abnormal end, and the order in which the end writes
 * things out. The formatting functions are compared directly as strings, while the tests that end
 * the process run in a child through EXPECT_EXIT, which matches its exit status and standard
 * error.
 */
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(LogLineTest, FormatsHeaderAndOperands) {
  const platform::LocalTime morning{2024, 3, 7, 9, 5, 2};
  const platform::LocalTime midnight{2025, 1, 1, 0, 0, 59};
  // A three-digit year shows the padding to four digits.
  const platform::LocalTime ancient{987, 12, 31, 23, 59, 59};
  struct Case {
    platform::LocalTime time;
    std::string expected;
    std::string line;
  };
  // The time and its space take 20 bytes, so 234 characters and the line feed make 255. Operands,
  // numbers or texts, are joined by one space.
  const Case cases[] = {
      {morning, "2024/03/07 09:05:02 57\n", FormatLogLine(morning, {57})},
      {morning, "2024/03/07 09:05:02 56 octavia\n", FormatLogLine(morning, {56, "octavia"})},
      {morning, "2024/03/07 09:05:02 accord\n", FormatLogLine(morning, {"accord"})},
      {midnight, "2025/01/01 00:00:59 0\n", FormatLogLine(midnight, {0})},
      {ancient, "0987/12/31 23:59:59 -5 a b\n", FormatLogLine(ancient, {int64_t{-5}, "a", "b"})},
      // A text ending in a line feed still gets the line's own line feed.
      {morning, "2024/03/07 09:05:02 two\n\n", FormatLogLine(morning, {"two\n"})},
      {morning, "2024/03/07 09:05:02 -9223372036854775808 9223372036854775807\n",
       FormatLogLine(morning, {INT64_MIN, INT64_MAX})},
      // Lines of 255, 256 and 257 bytes, and a longer one: whole, however long.
      {morning, "2024/03/07 09:05:02 " + std::string(234, 'x') + "\n", FormatLogLine(morning, {std::string(234, 'x')})},
      {morning, "2024/03/07 09:05:02 " + std::string(235, 'x') + "\n", FormatLogLine(morning, {std::string(235, 'x')})},
      {morning, "2024/03/07 09:05:02 " + std::string(234, 'x') + " 7\n",
       FormatLogLine(morning, {std::string(234, 'x'), 7})},
      {morning, "2024/03/07 09:05:02 " + std::string(5000, 'y') + "\n",
       FormatLogLine(morning, {std::string(5000, 'y')})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

TEST(AbortRunTest, IndentsContinuationLinesAndAppendsTrace) {
  EXPECT_EQ(FormatAbortText("not enough arguments", "\tstage: argument check\n"),
            "panic: not enough arguments\n\n\tstage: argument check\n");
  // Each line feed inside the message is followed by a tab, and the blank line before the trace
  // stays even when the trace is empty.
  EXPECT_EQ(FormatAbortText("first\nsecond\nthird", ""), "panic: first\n\tsecond\n\tthird\n\n");
}

TEST(AbortRunTest, TraceListsActiveScopesOutermostFirst) {
  TraceScope stage("stage: input");
  {
    // The scope lasts until the inner block closes, after which its line must be gone from the
    // trace.
    TraceScope operation("operation: OpenWorkbook");
    EXPECT_EQ(CurrentTrace(), "\tstage: input\n\toperation: OpenWorkbook\n");
  }
  EXPECT_EQ(CurrentTrace(), "\tstage: input\n");
}

// The clean-up is registered in the child process, so it does not stay set for other tests. With
// no scope active, the text ends in the blank line.
TEST(AbortRunDeathTest, RunsCleanupThenExitsWithStatusTwo) {
  EXPECT_EXIT(
      {
        SetAbortCleanup([] { platform::WriteStandardError("cleanup\n"); });
        AbortRun("boom");
      },
      ::testing::ExitedWithCode(2), "cleanup\npanic: boom\n\n");
}

// The pattern starts at the space before "first" because the time varies, and .* skips the time of
// the second line. The batch is still open when AbortRun is called, so its lines must be written
// out before the clean-up runs.
TEST(LogBatchDeathTest, WaitingLinesGoOutBeforeTheAbnormalEnd) {
  // As line by line: the lines logged first, then what the clean-up writes,
  // then the end's text.
  EXPECT_EXIT(
      {
        LogBatch batch;
        LogLine({"first"});
        LogLine({7, "octavia"});
        SetAbortCleanup([] { platform::WriteStandardError("cleanup\n"); });
        AbortRun("boom");
      },
      ::testing::ExitedWithCode(2), " first\n.* 7 octavia\ncleanup\npanic: boom\n\n");
}

}  // namespace
