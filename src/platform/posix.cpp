// POSIX implementation of the platform layer.
#include <fcntl.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/platform.h"

namespace platform {
namespace {

Error FileError(const char* operation, const std::string& path, int error_number) {
  return Error{std::string(operation) + " " + path + ": " + ReasonText(static_cast<uint32_t>(error_number))};
}

// The most one read is asked for.
constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

}  // namespace

std::string ReasonText(uint32_t code) {
  const int error_number = static_cast<int>(code);
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  return strerror_r(error_number, buffer, sizeof buffer);
#else
  if (strerror_r(error_number, buffer, sizeof buffer) != 0) {
    return "errno " + std::to_string(error_number);
  }
  return buffer;
#endif
}

void PrepareProcess() {
  // open gives the lowest free descriptor: a closed 0, 1 or 2 is filled first.
  for (;;) {
    int fd = ::open("/dev/null", O_RDWR);
    if (fd < 0) break;
    if (fd > STDERR_FILENO) {
      ::close(fd);
      break;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

namespace {

int OpenForReading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The size of the regular file open as `fd`; 0 for any other file, and for
// one whose size the system does not know.
uint64_t RegularFileSize(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

// Reads the file open as `fd`, whose size is not known ahead (a pipe, a
// terminal), to its end in chunks, and closes it.
Result<std::string> ReadToEnd(int fd, const std::string& path) {
  std::string data;
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error_number = errno;
      ::close(fd);
      return FileError("read", path, error_number);
    }
    if (n == 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

}  // namespace

void InputFile::CloseNative(std::intptr_t native) {
  if (native != kNoFile) ::close(static_cast<int>(native));
}

Result<InputFile> InputFile::Open(const std::string& path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return FileError("open", path, errno);
  if (const uint64_t size = RegularFileSize(fd); size > 0) return ByPosition(path, fd, size);
  return Whole(path, ReadToEnd(fd, path));
}

uint32_t InputFile::ReadNative(uint64_t offset, char* out, std::size_t n) const {
  while (n > 0) {
    const ssize_t got = ::pread(static_cast<int>(native_), out, std::min(n, kMaxReadBytes), static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return static_cast<uint32_t>(errno);
    }
    if (got == 0) return kReadShort;
    out += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return kReadDone;
}

std::string InputFile::ReadError(uint32_t code) const {
  return FileError("read", path_, static_cast<int>(code)).message;
}

void OutputFile::CloseNative(std::intptr_t native) {
  if (native != kNoFile) ::close(static_cast<int>(native));
}

Result<std::size_t> OutputFile::Write(std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(static_cast<int>(native_), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileError("write", path_, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<OutputFile> CreateOutputFile(const std::string& path) {
  if (path.empty()) return FileError("open", path, ENOENT);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error_number = errno;
    struct stat info;
    if ((error_number == EISDIR || error_number == EACCES) && ::stat(path.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode)) {
      return Error{"open " + path + ": is a directory"};
    }
    return FileError("open", path, error_number);
  }
  OutputFile file;
  file.path_ = path;
  file.native_ = fd;
  return file;
}

void WriteStandardError(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

LocalTime Now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  // localtime_r reads TZ and /etc/localtime, and falls back to UTC itself
  // when neither can be read; gmtime_r covers a failure of the conversion.
  if (::localtime_r(&now, &parts) == nullptr) ::gmtime_r(&now, &parts);
  return LocalTime{static_cast<int64_t>(parts.tm_year) + 1900,
                   parts.tm_mon + 1,
                   parts.tm_mday,
                   parts.tm_hour,
                   parts.tm_min,
                   parts.tm_sec};
}

void Mutex::lock() { mutex_.lock(); }
void Mutex::unlock() { mutex_.unlock(); }

void Condition::Wait(Mutex& mutex) {
  // The caller holds the lock and keeps holding it afterwards.
  std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
  condition_.wait(lock);
  lock.release();
}

void Condition::NotifyOne() { condition_.notify_one(); }
void Condition::NotifyAll() { condition_.notify_all(); }

unsigned UsableProcessors() {
#ifdef __linux__
  // The mask may be larger than the default cpu_set_t on machines with many
  // processors: grow it until the system takes it.
  for (std::size_t count = 1024; count <= (std::size_t{1} << 20); count *= 2) {
    cpu_set_t* set = CPU_ALLOC(count);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(count);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      const int usable = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return usable > 0 ? static_cast<unsigned>(usable) : 1;
    }
    CPU_FREE(set);
    if (errno != EINVAL) break;
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

void ExitProcess(int status) { std::_Exit(status); }

}  // namespace platform
