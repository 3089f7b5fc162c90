// Runs the built tool in a child process and collects what it leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/workbook_builder.h"

namespace testing_support {

struct RunResult {
  int status = -1;          // exit status; -1 when the child did not exit
  std::string err;          // standard error, log time stamps replaced by "T "
  std::string out;          // standard output
  int64_t max_rss_kib = 0;  // the child's peak resident memory
};

// Where the child's standard error goes.
enum class ErrorStream {
  kFile,        // a file of the run's folder, read back into RunResult::err
  kClosedPipe,  // a pipe whose reading end is closed before the child starts
  kClosed,      // nowhere: the child starts with its standard error closed
};

struct RunOptions {
  uint64_t address_space_bytes = 0;  // RLIMIT_AS of the child; 0 for none
  uint64_t file_size_bytes = 0;      // RLIMIT_FSIZE of the child; 0 for none
  ErrorStream error_stream = ErrorStream::kFile;
};

// Runs the binary named by YEARLOOM_BINARY with `args`, its standard error
// and output in files of `dir`.
RunResult RunTool(const std::vector<std::string>& args, const TempDir& dir, const RunOptions& options = {});

}  // namespace testing_support
