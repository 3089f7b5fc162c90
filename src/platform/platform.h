// The operating system behind one small interface: reading files whole or by
// position, the output file, the standard error, the clock, large memory blocks, a
// lock and condition for two threads, and the process exit.
//
// There is one implementation per system (posix.cpp, windows.cpp); exactly one
// is compiled in, beside memory.cpp and input_file.cpp, which serve both. Every failure comes back as the finished
// message text, with the system's own description of its error code turned into text here and nowhere else. Nothing
// here ever writes to the standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#ifdef _WIN32
#include <atomic>
#else
#include <condition_variable>
#include <mutex>
#endif
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace platform {

// The system's description of its error `code` (an errno value on POSIX, a
// Win32 error code on Windows): the reason every file message ends with. On
// Windows it is the system's US-English text where it has one, else the text
// in its own language, trailing line ends removed; "winapi error #" and the
// code in decimal when the system has no text for it.
std::string ReasonText(uint32_t code);

// Readies the process for the run, before anything else happens: no signal
// or system dialog may end or stall it behind its back. On POSIX a reader
// that has gone (a closed pipe) or a file-size limit makes the write fail with
// the system's error instead of killing the process, and standard streams
// that were closed are opened on the null device, so that no file the tool
// opens takes their place and receives log lines. On Windows the system's
// error dialogs for missing drives and media are turned off.
void PrepareProcess();

// The command-line arguments as UTF-8, the program's name first. POSIX hands
// on `argv` as it is. Windows ignores `argv`, which holds the arguments in the
// ANSI code page, and reads the command line as UTF-16 instead, converting it
// once without loss (an unpaired surrogate, which file names may hold, becomes
// its three-byte form, which the file functions here turn back).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// A file open for reading by position, from several threads at once, so that
// only the bytes needed are read, when they are needed, into buffers the
// reader reuses. A file that cannot be read by position (a pipe, a terminal,
// an empty or unsized file) is read whole when it is opened and served from
// memory. Move-only; closed when it goes.
class InputFile {
 public:
  // What ReadAt gives back besides the system's error codes.
  static constexpr uint32_t kReadDone = 0;
  static constexpr uint32_t kReadShort = 0xFFFFFFFF;  // the file ended first

  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens the file at `path`. Errors: "open <path>: <reason>", and for a
  // file read whole at opening "read <path>: <reason>", with `path` exactly
  // as given.
  static Result<InputFile> Open(const std::string& path);

  // The file's size when it was opened.
  uint64_t size() const { return size_; }

  // Reads the `n` bytes at `offset` into `out`, allocating nothing: kReadDone,
  // kReadShort when the file ends before them (it has shrunk since it was
  // opened), or the system's error code.
  uint32_t ReadAt(uint64_t offset, char* out, std::size_t n) const;

  // "read <path>: <reason>" for an error code of ReadAt.
  std::string ReadError(uint32_t code) const;

 private:
  // The system's file: a descriptor on POSIX, a handle on Windows; kNoFile
  // when there is none (a file read at opening, or one moved from).
  static constexpr std::intptr_t kNoFile = -1;
  // An open file of `size` bytes, read by position through `native`.
  static InputFile ByPosition(const std::string& path, std::intptr_t native, uint64_t size);
  // A file read whole at opening (or the error of reading it).
  static Result<InputFile> Whole(const std::string& path, Result<std::string> bytes);
  static void CloseNative(std::intptr_t native);
  // ReadAt's reading from the system, of bytes within the size.
  uint32_t ReadNative(uint64_t offset, char* out, std::size_t n) const;

  std::string path_;
  uint64_t size_ = 0;
  bool in_memory_ = false;
  std::string bytes_;  // the whole file, when read at opening
  std::intptr_t native_ = kNoFile;
};

// Memory pages are small (4 KiB), and the first touch of each costs a trip
// into the system, microseconds on a virtual machine. Stores of megabytes
// that are filled front to back take blocks that the system is asked to back
// with large pages (2 MiB), one first touch for each.
inline constexpr std::size_t kLargePageSize = std::size_t{1} << 21;

// Asks the system to back the whole large pages inside [block, block + size)
// with large pages where it offers them (Linux's transparent huge pages). A
// hint: it never fails, and changes nothing where the system declines or has
// none to give (Windows, where large pages need a privilege).
void AdviseLargePages(void* block, std::size_t size);

// Frees a block of AllocateLargeBlock.
struct LargeBlockDeleter {
  void operator()(std::byte* block) const noexcept;
};
using LargeBlock = std::unique_ptr<std::byte[], LargeBlockDeleter>;

// A block of `size` bytes, left uninitialised, aligned to kLargePageSize and
// advised as above. Fails as `new` does when memory runs out.
LargeBlock AllocateLargeBlock(std::size_t size);

// The platform's path separator, for lexical path cleaning.
inline constexpr char kPathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// An output file open for writing. Move-only; closing twice is harmless.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Hands `data` to the system, looping over partial writes. Gives back the
  // number of bytes the system accepted, which is short of data.size() only
  // when the system stopped accepting bytes without reporting an error.
  // Error: "write <path>: <reason>".
  Result<std::size_t> Write(std::string_view data);

  // Closes the file; errors from closing are ignored.
  void Close();

 private:
  friend Result<OutputFile> CreateOutputFile(const std::string& path);
  // The system's file, as for InputFile: kNoFile when there is none (closed,
  // or moved from).
  static constexpr std::intptr_t kNoFile = -1;
  static void CloseNative(std::intptr_t native);
  std::string path_;
  std::intptr_t native_ = kNoFile;
};

// Opens `path` for writing only, creating it (mode 666 before the umask) when
// it is missing and emptying it when it exists. An empty path fails with the
// system's not-found reason without asking the file system; a path that names
// a directory fails with "is a directory". Error: "open <path>: <reason>".
Result<OutputFile> CreateOutputFile(const std::string& path);

// Writes `text` (UTF-8) to the standard error in one call; shown as UTF-16
// when the standard error is a Windows console (which is asked once for each
// handle the standard error has). Failures are ignored. Allocates nothing.
// Calls must not overlap: the logger's lock keeps them apart.
void WriteStandardError(std::string_view text);

#ifdef _WIN32
// The console path of WriteStandardError, open to tests: `text` (UTF-8) is
// converted to UTF-16 in pieces that never split a character nor exceed what
// one WriteConsoleW call takes, and each piece is handed to `write`, which
// gives back false to stop. Malformed bytes are shown as U+FFFD.
void WriteConsolePieces(std::string_view text, const std::function<bool(std::wstring_view)>& write);
#endif

// A lock for sharing state between threads, and a condition that one thread
// waits on under it until another notifies it. On Windows both are a 32-bit
// word and the system's wait on an address (WaitOnAddress): taking and
// releasing a lock nobody waits for is one atomic instruction each, with no
// call into the system (wine's slim reader/writer lock searches its table of
// waiters on every release, and the log takes its lock for every line), and
// a thread sleeps in the system only when it must wait. Elsewhere the standard library's,
// which work the same way over futexes. lock() and unlock() carry the names
// std::lock_guard and std::unique_lock expect. Neither can fail, be copied
// or be moved.
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

 private:
  friend class Condition;
#ifdef _WIN32
  // 0: free; 1: held; 2: held, and a thread may be sleeping on it.
  std::atomic<uint32_t> state_{0};
#else
  std::mutex mutex_;
#endif
};

class Condition {
 public:
  Condition() = default;
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // Releases `mutex`, which the caller holds, waits for a notification and
  // takes it again; may also come back without one.
  void Wait(Mutex& mutex);
  // Waits, `mutex` held, until `done()` is true.
  template <class Predicate>
  void Wait(Mutex& mutex, Predicate done) {
    while (!done()) Wait(mutex);
  }
  void NotifyOne();
  void NotifyAll();

 private:
#ifdef _WIN32
  // Moves on at every notification; a waiter sleeps while it has not moved
  // from the value it saw under the lock.
  std::atomic<uint32_t> sequence_{0};
#else
  std::condition_variable condition_;
#endif
};

// A civil date and time to the second.
struct LocalTime {
  int64_t year;
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..60
};

// The present moment in the system's local time zone, UTC when the zone
// settings cannot be read. The settings are read once, on the first call;
// their daylight-saving rules apply to each moment.
LocalTime Now();

// The number of processors this process may run on, at least 1: those of its
// affinity mask (sched_getaffinity on Linux, the process affinity mask on
// Windows), not the machine's total; the processors online where the system
// has no such mask.
unsigned UsableProcessors();

// Ends the process at once with `status`; no destructors run.
[[noreturn]] void ExitProcess(int status);

}  // namespace platform
