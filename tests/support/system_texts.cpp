/*
 * Fetches error texts from the operating system and converts between UTF-8 and the platform's path
 * type, with one set of functions for Windows and one for the rest. On Windows the reason texts
 * share one FormatMessageW helper, and wide text is converted by way of std::filesystem::path.
 */
#include "support/system_texts.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace testing_support {

std::string Utf8(const std::filesystem::path& path) {
  // In C++20 u8string() gives char8_t, which does not convert to std::string, so the bytes are
  // copied one by one.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

#ifdef _WIN32

std::wstring WideText(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::string WindowsErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // The system allocates the text and stores its address through the cast pointer, so LocalFree
  // has to release it. IGNORE_INSERTS leaves marks such as %1 alone, since no arguments are passed
  // for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  return Utf8(std::filesystem::path(text));
}

std::string MissingFileText() { return WindowsErrorText(ERROR_FILE_NOT_FOUND); }
std::string MissingFolderText() { return WindowsErrorText(ERROR_PATH_NOT_FOUND); }
std::string DiskFullText() { return WindowsErrorText(ERROR_DISK_FULL); }
std::string AccessDeniedText() { return WindowsErrorText(ERROR_ACCESS_DENIED); }

std::string FullDevicePath() { return UnderWine() ? "/dev/full" : ""; }

bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports this function and that of Windows does not.
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

#else

std::string MissingFileText() { return std::strerror(ENOENT); }
// POSIX reports ENOENT for a missing folder on the way as well.
std::string MissingFolderText() { return std::strerror(ENOENT); }
std::string DiskFullText() { return std::strerror(ENOSPC); }
std::string AccessDeniedText() { return std::strerror(EACCES); }

bool UnderWine() { return false; }

std::string FullDevicePath() { return std::filesystem::exists("/dev/full") ? "/dev/full" : ""; }

#endif

}  // namespace testing_support
