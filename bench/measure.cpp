// measure COMMAND [ARGUMENT...]
//
// Runs one command with its standard output and error sent to /dev/null and
// prints, one "name value" pair a line, its wall time in milliseconds (from
// just before the start to just after the end), its peak resident memory and
// its exit status:
//
//   wall_ms 1234.567
//   maxrss_kib 812345
//   status 0
//
// Ends with the command's status (128 + the signal when it was killed, 127
// when it could not be started), so a failed run stops the benchmark. Never
// changes the command's input or environment.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

constexpr int kCannotStart = 127;
constexpr int kSignalBase = 128;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measure COMMAND [ARGUMENT...]\n");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "measure: cannot start %s: %s\n", argv[1], std::strerror(spawned));
    return kCannotStart;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "measure: wait failed: %s\n", std::strerror(errno));
      return kCannotStart;
    }
  }
  const auto end = std::chrono::steady_clock::now();

  int code = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
  std::printf("wall_ms %.3f\nmaxrss_kib %ld\nstatus %d\n",
              std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss, code);
  return code;
}
