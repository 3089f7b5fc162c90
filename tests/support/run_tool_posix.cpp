/*
 * Forks, lets the child redirect its output, limit itself and execute the tool, while the parent
 * waits and then reads the files the child left. The output is read only after the wait, so it is
 * complete.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "support/run_tool.h"

namespace testing_support {

RunResult RunTool(const std::vector<std::string>& args, const TempDir& dir, const RunOptions& options) {
  const std::string err_path = (dir.path() / "stderr.txt").string();
  const std::string out_path = (dir.path() / "stdout.txt").string();
  std::string binary = YEARLOOM_BINARY;
  // execv takes pointers to mutable characters, so the arguments are copied into strings that
  // outlive the call.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  argv.push_back(binary.data());
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_ends[2] = {-1, -1};
  // Without a pipe there is no run, and the default result has status -1.
  if (options.error_stream == ErrorStream::kClosedPipe && pipe(pipe_ends) != 0) return RunResult{};
  // The reading end goes before the child exists: nobody ever reads.
  if (pipe_ends[0] >= 0) close(pipe_ends[0]);
  pid_t child = fork();
  if (child == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    switch (options.error_stream) {
      case ErrorStream::kFile:
        dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        break;
      case ErrorStream::kClosedPipe:
        dup2(pipe_ends[1], 2);
        break;
      case ErrorStream::kClosed:
        close(2);
        break;
    }
    // The parent's signal settings would hide a process killed by a signal.
    signal(SIGPIPE, SIG_DFL);
    // Exceeding the file-size limit raises SIGXFSZ; its default action ends the child, which shows
    // as status -1.
    signal(SIGXFSZ, SIG_DFL);
    // Limits survive execv, so they are set here and bind the tool without touching the parent.
    if (options.address_space_bytes != 0) {
      struct rlimit limit = {options.address_space_bytes, options.address_space_bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.file_size_bytes != 0) {
      struct rlimit limit = {options.file_size_bytes, options.file_size_bytes};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(binary.c_str(), argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and stdio buffers inherited from
    // the parent.
    _exit(127);
  }
  // The parent's copy of the writing end can go only after the fork, which gave the child its own.
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this child alone, unlike a total over all children.
  wait4(child, &status, 0, &usage);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out_path);
  result.max_rss_kib = usage.ru_maxrss;
  if (options.error_stream == ErrorStream::kFile) {
    // Multiline lets ^ match at each line, so every stamped line is normalised, not just the
    // first.
    result.err = std::regex_replace(ReadFile(err_path),
                                    std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )", std::regex::multiline), "T ");
  }
  return result;
}

}  // namespace testing_support
