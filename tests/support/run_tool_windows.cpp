// RunTool on Windows: CreateProcessW with the standard handles redirected, a
// job object for the memory limit, the peak memory from the process counters.
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>

#include <regex>
#include <stdexcept>

#include "support/run_tool.h"
#include "support/system_texts.h"

namespace testing_support {
namespace {

// One argument quoted so that the child's command-line parser gives it back
// unchanged: backslashes are doubled only before a double quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  // Backslashes are held back until the next character shows whether they must be doubled. For one
  // backslash followed by a quote, 1 * 2 + 1 = 3 backslashes go out before the quote; a backslash
  // before a letter goes out single.
  line.push_back(L'"');
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line.push_back(c);
  }
  // Trailing backslashes stand before the closing quote, so they are doubled, or they would escape
  // it.
  line.append(backslashes * 2, L'\\');
  line.push_back(L'"');
}

// A handle the child inherits, writing to a new file at `path`.
HANDLE InheritableFile(const std::filesystem::path& path) {
  // The TRUE makes the handle inheritable; without it the child could not use the handle passed in
  // the startup data.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunResult RunTool(const std::vector<std::string>& args, const TempDir& dir, const RunOptions& options) {
  // Refused before any file or process is created, so a test can't pass with its limit silently
  // ignored.
  if (options.file_size_bytes != 0) throw std::logic_error("Windows has no file-size limit for a process");
  const std::filesystem::path err_path = dir.path() / "stderr.txt";
  const std::filesystem::path out_path = dir.path() / "stdout.txt";

  std::wstring line;
  // The binary comes first and quoted: CreateProcessW gets no application name and takes the
  // program from the start of this line, where an unquoted path with spaces would be split.
  AppendQuoted(line, WideText(YEARLOOM_BINARY));
  for (const std::string& argument : args) {
    line.push_back(L' ');
    AppendQuoted(line, WideText(argument));
  }

  HANDLE out = InheritableFile(out_path);
  // Stays null for kClosed, which leaves the child without a standard error handle.
  HANDLE err = nullptr;
  switch (options.error_stream) {
    case ErrorStream::kFile:
      err = InheritableFile(err_path);
      break;
    case ErrorStream::kClosedPipe: {
      // The reading end goes before the child exists: nobody ever reads.
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      HANDLE read_end = nullptr;
      // The inherit flag covers both ends, so the reading end must be closed before the process is
      // created, or the child would hold it open and its writes would not fail.
      if (!::CreatePipe(&read_end, &err, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
      ::CloseHandle(read_end);
      break;
    }
    case ErrorStream::kClosed:
      break;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the three handles below would be ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // Started suspended so that the memory limit applies before the tool runs its first instruction.
  // TRUE passes on inheritable handles, and the command line must be a writable buffer because
  // CreateProcessW may change it.
  const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                        nullptr, &startup, &process);
  ::CloseHandle(out);
  // The parent's copies are closed before the check, so they don't leak when the start failed.
  if (err != nullptr) ::CloseHandle(err);
  if (!started) throw std::runtime_error("CreateProcessW failed");

  HANDLE job = nullptr;
  if (options.address_space_bytes != 0) {
    job = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    // The limit caps the memory the process commits, the nearest match here to an address-space
    // limit.
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limit.ProcessMemoryLimit = static_cast<SIZE_T>(options.address_space_bytes);
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit);
    ::AssignProcessToJobObject(job, process.hProcess);
  }
  ::ResumeThread(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);

  RunResult result;
  DWORD code = 0;
  // A crash also yields an exit code on Windows, so `status` holds that code then, and stays -1
  // only if the query fails.
  if (::GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  // The counters can still be read after the process has ended, as long as its handle is open, so
  // this comes before CloseHandle. The peak is in bytes and is turned into KiB.
  if (::K32GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters)) {
    result.max_rss_kib = static_cast<int64_t>(counters.PeakWorkingSetSize / 1024);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // The job is kept until the child has ended and its counters are read.
  if (job != nullptr) ::CloseHandle(job);

  result.out = ReadFile(out_path);
  // For the other two settings no error file was written in this run, so `err` stays empty.
  if (options.error_stream == ErrorStream::kFile) {
    result.err = std::regex_replace(ReadFile(err_path),
                                    std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )", std::regex::multiline), "T ");
  }
  return result;
}

}  // namespace testing_support
