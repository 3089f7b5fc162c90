// What the operating system says and how it names files, for expectations
// that hold on every platform: the texts are asked of the system itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// The system's reason text for a file that does not exist, and for a path
// whose folder does not exist (one text on POSIX, two on Windows).
std::string MissingFileText();
std::string MissingFolderText();
// The reason text for a write to a full disk.
std::string DiskFullText();
// The reason text for an access the system denies.
std::string AccessDeniedText();

// A device that refuses every write for want of space ("/dev/full"), or an
// empty text where the system has none. Under wine the host's device is
// reached through the drive of the current folder.
std::string FullDevicePath();

// Whether the tests run under wine rather than on Windows itself (false on
// POSIX), for the few limits wine does not enforce.
bool UnderWine();

// A path as the UTF-8 text the tool takes on its command line.
std::string Utf8(const std::filesystem::path& path);

#ifdef _WIN32
// The system's US-English text for a Win32 error code, trailing line ends
// removed.
std::string WindowsErrorText(unsigned long code);
std::wstring WideText(std::string_view utf8);
#endif

}  // namespace testing_support
