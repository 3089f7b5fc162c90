// Windows implementation of the platform layer, on the Win32 API.
//
// Paths and texts cross this boundary as UTF-8 and are handed to the wide (W)
// functions as UTF-16, so names outside the ANSI code page work.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "text/utf8.h"

namespace platform {
namespace {

// Largest byte count handed to one ReadFile or WriteFile call: their count is
// a DWORD, and a gigabyte keeps each call well inside it.
constexpr std::size_t kMaxIoBytes = std::size_t{1} << 30;

// Read buffer for a file read whole at opening.
constexpr DWORD kReadChunkBytes = DWORD{1} << 16;

// Bytes of UTF-8 converted and shown per WriteConsoleW call. Older consoles
// refuse a single write above 64 KiB; 16 KiB of UTF-8 never exceeds 32 KiB
// of UTF-16.
constexpr std::size_t kConsoleChunkBytes = 16 * 1024;

// Longest UTF-8 sequence: how far a console chunk may back off to end on a
// character boundary.
constexpr std::size_t kMaxUtf8SequenceBytes = 4;

// Paths this long or longer go through the extended-length form, which lifts
// the MAX_PATH limit of the W functions.
constexpr std::size_t kLongPathThreshold = MAX_PATH;

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kUncPrefix = L"\\\\";

// Converts UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string result(static_cast<std::size_t>(needed), '\0');
  const int written = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), needed, nullptr, nullptr);
  result.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return result;
}

// Converts a console chunk of UTF-8 (at most kConsoleChunkBytes, which never
// make more UTF-16 units) to UTF-16 in `out`, giving back the units written;
// malformed bytes become U+FFFD rather than losing the message. 0 when the
// conversion fails.
std::size_t ToUtf16(std::string_view text, wchar_t (&out)[kConsoleChunkBytes]) {
  if (text.empty() || text.size() > kConsoleChunkBytes) return 0;
  const int written = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out,
                                            static_cast<int>(kConsoleChunkBytes));
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Converts a name the system gave (UTF-16, where a lone surrogate may stand)
// to UTF-8; a lone surrogate keeps its three-byte form (WTF-8), so that
// FromNameBytes gives back exactly the same name.
std::string ToNameBytes(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t code = static_cast<uint16_t>(text[i]);
    if (IsHighSurrogate(code) && i + 1 < text.size() && IsLowSurrogate(static_cast<uint16_t>(text[i + 1]))) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    text::AppendUtf8(out, code);
  }
  return out;
}

// The reverse of ToNameBytes, for paths: UTF-8 with lone surrogates in their
// three-byte form. Anything else malformed fails (false, the reason in
// GetLastError) instead of becoming U+FFFD: a path must not silently name
// some other file.
bool FromNameBytes(std::string_view text, std::wstring& out) {
  out.clear();
  out.reserve(text.size());
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const text::Utf8Scalar scalar = text::DecodeUtf8At(p, end);
    char32_t code = scalar.code_point;
    std::size_t length = scalar.length;
    if (!scalar.well_formed) {
      // The one ill-formed sequence a name may hold: a lone surrogate in its
      // three-byte form (ED A0..BF 80..BF).
      const auto* b = reinterpret_cast<const unsigned char*>(p);
      if (end - p < 3 || b[0] != 0xED || b[1] < 0xA0 || b[1] > 0xBF || (b[2] & 0xC0) != 0x80) {
        ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
      }
      code = (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
      length = 3;
    }
    if (code >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(code));
    }
    p += length;
  }
  return true;
}

// Asks the system for the text of `code` in one language; empty when it has
// none in that language.
std::wstring SystemMessage(DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (length > 0 && buffer != nullptr) text.assign(buffer, length);
  if (buffer != nullptr) ::LocalFree(buffer);
  return text;
}

Error FileError(const char* operation, const std::string& path, DWORD code) {
  return Error{std::string(operation) + " " + path + ": " + ReasonText(code)};
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Turns a UTF-8 path into the wide path to hand to CreateFileW. A long path
// is made absolute and given the extended-length prefix; if it cannot be made
// absolute it is passed on as it is, and the open reports the failure.
bool WidePath(const std::string& path, std::wstring& wide) {
  if (!FromNameBytes(path, wide)) return false;
  if (wide.size() < kLongPathThreshold) return true;
  if (StartsWith(wide, kExtendedPrefix) || StartsWith(wide, kDevicePrefix)) return true;

  // The full name may grow between the sizing call and the filling call when
  // another thread changes the current directory, so retry until it fits.
  std::wstring full;
  DWORD capacity = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  for (;;) {
    if (capacity == 0) return true;
    full.assign(capacity, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), capacity, full.data(), nullptr);
    if (length == 0) return true;
    if (length < capacity) {
      full.resize(length);
      break;
    }
    capacity = length;
  }

  if (StartsWith(full, kExtendedPrefix) || StartsWith(full, kDevicePrefix)) {
    wide = std::move(full);
  } else if (StartsWith(full, kUncPrefix)) {
    wide = std::wstring(kExtendedUncPrefix) + full.substr(kUncPrefix.size());
  } else {
    wide = std::wstring(kExtendedPrefix) + full;
  }
  return true;
}

// Writes all of `data` to `handle` with WriteFile. Gives back the bytes
// written; stops early, with `error` set, on a failure, and with `error` 0
// when the system accepts nothing without complaint.
std::size_t WriteAll(HANDLE handle, std::string_view data, DWORD& error) {
  error = ERROR_SUCCESS;
  std::size_t done = 0;
  while (done < data.size()) {
    const DWORD request = static_cast<DWORD>(std::min(data.size() - done, kMaxIoBytes));
    DWORD written = 0;
    if (!::WriteFile(handle, data.data() + done, request, &written, nullptr)) {
      error = ::GetLastError();
      break;
    }
    if (written == 0) break;
    done += written;
  }
  return done;
}

// Length of the next console chunk of `text`, ending on a character boundary
// so no sequence is split between two conversions.
std::size_t ConsoleChunkLength(std::string_view text) {
  if (text.size() <= kConsoleChunkBytes) return text.size();
  std::size_t end = kConsoleChunkBytes;
  for (std::size_t back = 0; back < kMaxUtf8SequenceBytes; ++back, --end) {
    const auto byte = static_cast<unsigned char>(text[end]);
    if ((byte & 0xC0) != 0x80) return end;
  }
  // Nothing but continuation bytes: malformed anyway, cut anywhere.
  return kConsoleChunkBytes;
}

void WriteConsoleText(HANDLE console, std::string_view text) {
  WriteConsolePieces(text, [console](std::wstring_view piece) {
    while (!piece.empty()) {
      DWORD written = 0;
      if (!::WriteConsoleW(console, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr) ||
          written == 0) {
        return false;
      }
      piece.remove_prefix(written);
    }
    return true;
  });
}

LocalTime FromSystemTime(const SYSTEMTIME& time) {
  return LocalTime{static_cast<int64_t>(time.wYear), time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

}  // namespace

void WriteConsolePieces(std::string_view text, const std::function<bool(std::wstring_view)>& write) {
  // On the stack: the standard error is written with the logger's lock held,
  // where nothing may be allocated.
  wchar_t wide[kConsoleChunkBytes];
  while (!text.empty()) {
    const std::size_t chunk = ConsoleChunkLength(text);
    const std::size_t units = ToUtf16(text.substr(0, chunk), wide);
    if (units == 0) return;
    text.remove_prefix(chunk);
    if (!write(std::wstring_view(wide, units))) return;
  }
}

// The one place a Win32 error code becomes text. US English keeps messages
// the same on every machine that has it; otherwise the system's own language
// is better than nothing.
std::string ReasonText(uint32_t code) {
  std::wstring text = SystemMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = SystemMessage(code, 0);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  std::string reason = ToUtf8(text);
  if (reason.empty()) return "winapi error #" + std::to_string(code);
  return reason;
}

void PrepareProcess() {
  // A path on an empty drive or a missing medium fails with its error code
  // instead of waiting on a dialog nobody may be there to answer.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Without memory for the wide form, the code-page form is all there is.
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(ToNameBytes(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

namespace {

// Opens `path` for reading; INVALID_HANDLE_VALUE with the error in
// `GetLastError` when it cannot be opened.
HANDLE OpenForReading(const std::string& path) {
  std::wstring wide;
  if (!WidePath(path, wide)) return INVALID_HANDLE_VALUE;
  // Sharing everything: a workbook that an office program holds open for
  // writing (and lets others read) can still be converted.
  return ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The size of the disk file open as `handle`; 0 for any other file (a pipe,
// a console, a device), and for an empty one.
uint64_t DiskFileSize(HANDLE handle) {
  LARGE_INTEGER size;
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size) || size.QuadPart <= 0) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

// Reads the file open as `handle`, whose size is not known ahead (a pipe, a
// console, a device), to its end in chunks, and closes it.
Result<std::string> ReadToEnd(HANDLE handle, const std::string& path) {
  std::string data;
  char chunk[kReadChunkBytes];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(handle, chunk, kReadChunkBytes, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      // A pipe whose writer has gone reports its end this way.
      if (error == ERROR_BROKEN_PIPE) break;
      ::CloseHandle(handle);
      return FileError("read", path, error);
    }
    if (n == 0) break;
    data.append(chunk, n);
  }
  ::CloseHandle(handle);
  return data;
}

}  // namespace

void InputFile::CloseNative(std::intptr_t native) {
  if (native != kNoFile) ::CloseHandle(reinterpret_cast<HANDLE>(native));
}

Result<InputFile> InputFile::Open(const std::string& path) {
  HANDLE handle = OpenForReading(path);
  if (handle == INVALID_HANDLE_VALUE) return FileError("open", path, ::GetLastError());
  // A handle that could be opened is never INVALID_HANDLE_VALUE (-1), the
  // value kept for none.
  if (const uint64_t size = DiskFileSize(handle); size > 0) {
    return ByPosition(path, reinterpret_cast<std::intptr_t>(handle), size);
  }
  return Whole(path, ReadToEnd(handle, path));
}

uint32_t InputFile::ReadNative(uint64_t offset, char* out, std::size_t n) const {
  while (n > 0) {
    // On a handle opened for ordinary (synchronous) reading, the offset in
    // the OVERLAPPED structure is where the read starts; the call returns
    // when it is done. Every read names its offset, so threads may share it.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const auto want = static_cast<DWORD>(std::min(n, kMaxIoBytes));
    DWORD got = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(native_), out, want, &got, &at)) {
      const DWORD error = ::GetLastError();
      return error == ERROR_HANDLE_EOF ? kReadShort : static_cast<uint32_t>(error);
    }
    if (got == 0) return kReadShort;
    out += got;
    offset += got;
    n -= got;
  }
  return kReadDone;
}

std::string InputFile::ReadError(uint32_t code) const { return FileError("read", path_, code).message; }

void OutputFile::CloseNative(std::intptr_t native) {
  if (native != kNoFile) ::CloseHandle(reinterpret_cast<HANDLE>(native));
}

Result<std::size_t> OutputFile::Write(std::string_view data) {
  // A closed file holds kNoFile (INVALID_HANDLE_VALUE), never a handle.
  if (native_ == kNoFile) return FileError("write", path_, ERROR_INVALID_HANDLE);
  DWORD error = ERROR_SUCCESS;
  const std::size_t done = WriteAll(reinterpret_cast<HANDLE>(native_), data, error);
  if (error != ERROR_SUCCESS) return FileError("write", path_, error);
  return done;
}

Result<OutputFile> CreateOutputFile(const std::string& path) {
  if (path.empty()) return FileError("open", path, ERROR_FILE_NOT_FOUND);
  std::wstring wide;
  if (!WidePath(path, wide)) return FileError("open", path, ::GetLastError());

  // OPEN_ALWAYS and a separate truncation rather than CREATE_ALWAYS, which
  // fails on an existing hidden or system file and resets its attributes.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = ::GetFileAttributesW(wide.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Error{"open " + path + ": is a directory"};
      }
    }
    return FileError("open", path, error);
  }

  // A fresh handle stands at offset 0, so this cuts the file to nothing.
  // Devices and pipes (NUL, a named pipe) have no end to set.
  if (::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    return FileError("open", path, error);
  }

  OutputFile file;
  file.path_ = path;
  file.native_ = reinterpret_cast<std::intptr_t>(handle);
  return file;
}

void WriteStandardError(std::string_view text) {
  // Reading the handle costs nothing (it stands in the process's own
  // memory); asking whether it is a console is a call into the system,
  // made once for each handle the standard error has (one in a run).
  static HANDLE known_handle = INVALID_HANDLE_VALUE;
  static bool known_console = false;
  HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  if (handle != known_handle) {
    DWORD mode = 0;
    known_console = ::GetConsoleMode(handle, &mode) != 0;
    known_handle = handle;
  }
  if (known_console) {
    WriteConsoleText(handle, text);
    return;
  }
  // Redirected to a file or pipe: the bytes go on as UTF-8, unchanged.
  DWORD error = ERROR_SUCCESS;
  (void)WriteAll(handle, text, error);
}

LocalTime Now() {
  // The zone's settings (its offsets and daylight-saving rules) are read
  // once, on the first call; the rules are applied to each moment anew.
  struct Zone {
    TIME_ZONE_INFORMATION information;
    bool known;
  };
  static const Zone zone = [] {
    Zone read{};
    read.known = ::GetTimeZoneInformation(&read.information) != TIME_ZONE_ID_INVALID;
    return read;
  }();
  // The moment is read as a count, from the precise clock: exact to the
  // microsecond, where the plain one moves only at the system's timer tick
  // (up to 16 ms late past a second), and under wine a third of its cost (a
  // call into wine's own code rather than a full system call; on Windows both
  // read shared memory). Zones change their offsets on whole seconds, so the
  // same second as the last call's has the same local time: that is kept,
  // and the conversion (a dozen calendar computations in the system) is made
  // once a second. Kept per thread, so that no lock is taken for it.
  struct Last {
    uint64_t second = ~uint64_t{0};
    LocalTime time{};
  };
  thread_local Last last;
  FILETIME now;
  ::GetSystemTimePreciseAsFileTime(&now);
  const uint64_t second = (static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000000;
  if (second == last.second) return last.time;

  SYSTEMTIME utc;
  if (!::FileTimeToSystemTime(&now, &utc)) ::GetSystemTime(&utc);
  LocalTime time;
  SYSTEMTIME local;
  if (zone.known && ::SystemTimeToTzSpecificLocalTime(&zone.information, &utc, &local)) {
    time = FromSystemTime(local);
  } else {
    time = FromSystemTime(utc);
  }
  last.second = second;
  last.time = time;
  return time;
}

// The words are waited on as plain 32-bit values.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

namespace {
// Sleeps while `word` holds `value`; may come back early.
void WaitWhile(std::atomic<uint32_t>& word, uint32_t value) {
  (void)::WaitOnAddress(&word, &value, sizeof value, INFINITE);
}
}  // namespace

void Mutex::lock() {
  uint32_t seen = 0;
  if (state_.compare_exchange_strong(seen, 1, std::memory_order_acquire)) return;
  // Taken: mark it as waited for, and sleep until a release finds it free.
  // Whoever takes it on this path leaves the mark, so that its own release
  // wakes the next sleeper (a spare wake-up at worst).
  if (seen != 2) seen = state_.exchange(2, std::memory_order_acquire);
  while (seen != 0) {
    WaitWhile(state_, 2);
    seen = state_.exchange(2, std::memory_order_acquire);
  }
}

void Mutex::unlock() {
  if (state_.exchange(0, std::memory_order_release) == 2) ::WakeByAddressSingle(&state_);
}

void Condition::Wait(Mutex& mutex) {
  // The value is read under the lock: a notification made after the lock is
  // let go moves it on, and the wait then does not sleep, or is woken.
  const uint32_t seen = sequence_.load(std::memory_order_relaxed);
  mutex.unlock();
  WaitWhile(sequence_, seen);
  mutex.lock();
}

void Condition::NotifyOne() {
  sequence_.fetch_add(1, std::memory_order_release);
  ::WakeByAddressSingle(&sequence_);
}

void Condition::NotifyAll() {
  sequence_.fetch_add(1, std::memory_order_release);
  ::WakeByAddressAll(&sequence_);
}

unsigned UsableProcessors() {
  // The processors of the process's affinity mask (within its processor
  // group); the system's count when the mask cannot be read.
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process_mask)));
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

void ExitProcess(int status) { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace platform
