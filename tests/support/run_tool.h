// Runs the built tool in a child process and collects what it leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/workbook_builder.h"

namespace testing_support {

struct RunResult {
  int status = -1;         // exit status; -1 when the child did not exit
  std::string err;         // standard error, log time stamps replaced by "T "
  std::string out;         // standard output
  int64_t max_rss_kib = 0;  // the child's peak resident memory
};

struct RunLimits {
  uint64_t address_space_bytes = 0;  // RLIMIT_AS of the child; 0 for none
};

// Runs the binary named by YEARLOOM_BINARY with `args`, its standard error
// and output in files of `dir`.
RunResult RunTool(const std::vector<std::string>& args, const TempDir& dir, const RunLimits& limits = {});

}  // namespace testing_support
