/*
 * Forks a child that sends its output and errors to files in the given folder, applies the memory
 * limit and becomes the tool. The parent waits for it before reading those files back, so the text
 * is complete.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

namespace testing_support {

RunResult RunTool(const std::vector<std::string>& args, const TempDir& dir, const RunLimits& limits) {
  const std::string err_path = (dir.path() / "stderr.txt").string();
  const std::string out_path = (dir.path() / "stdout.txt").string();
  std::string binary = YEARLOOM_BINARY;
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  argv.push_back(binary.data());
  // execv wants writable char pointers, so they point into copies that stay alive until the call.
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    dup2(out, 1);
    if (limits.address_space_bytes != 0) {
      struct rlimit limit = {limits.address_space_bytes, limits.address_space_bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails; _exit ends the child without running the test program's exit
    // handlers.
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // In multiline mode the anchor matches at each line start, so every stamped line is normalised.
  result.err = std::regex_replace(ReadFile(err_path), std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )",
                                                                 std::regex::multiline), "T ");
  result.out = ReadFile(out_path);
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

}  // namespace testing_support
