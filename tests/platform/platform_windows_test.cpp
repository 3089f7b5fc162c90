// The Windows side of the platform layer, against the system itself: how the
// output file is opened and shared, the system's texts, the console and the
// local time.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "reference/files.h"
#include "support/system_texts.h"
#include "support/workbook_builder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WindowsErrorText;

HANDLE Open(const std::filesystem::path& path, DWORD access, DWORD share) {
  return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WindowsOutputFileTest, SharesReadingAndWritingButNotDeletingAndTruncates) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "out.csv";
  dir.Write("out.csv", std::string(10000, 'z'));
  auto file = platform::CreateOutputFile(path.string());
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_TRUE(file.value().Write("new").ok());

  HANDLE other = Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << "another program may read and write the file meanwhile";
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  HANDLE deleter = Open(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_EQ(deleter, INVALID_HANDLE_VALUE) << "but not delete it";
  if (deleter != INVALID_HANDLE_VALUE) ::CloseHandle(deleter);
  EXPECT_FALSE(::MoveFileW(path.c_str(), (dir.path() / "moved.csv").c_str())) << "nor rename it";

  file.value().Close();
  EXPECT_EQ(ReadFile(path), "new");

  const std::filesystem::path fresh = dir.path() / "fresh.csv";
  auto created = platform::CreateOutputFile(fresh.string());
  ASSERT_TRUE(created.ok()) << created.error().message;
  created.value().Close();
  const DWORD attributes = ::GetFileAttributesW(fresh.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(WindowsOutputFileTest, RefusalsGiveTheSystemsTextAndLeaveTheFileAsItWas) {
  TempDir dir;
  const std::filesystem::path held = dir.path() / "held.csv";
  dir.Write("held.csv", "old");
  // An office program that lets others only read its file.
  HANDLE holder = Open(held, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  auto sharing = platform::CreateOutputFile(held.string());
  ::CloseHandle(holder);
  ASSERT_FALSE(sharing.ok());
  EXPECT_EQ(sharing.error().message, "open " + held.string() + ": " + WindowsErrorText(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadFile(held), "old");

  const std::filesystem::path locked = dir.path() / "locked.csv";
  dir.Write("locked.csv", "old");
  ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  // Under wine as root the attribute becomes file modes that root ignores.
  HANDLE probe = Open(locked, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this system lets a read-only file be opened for writing";
  }
  auto denied = platform::CreateOutputFile(locked.string());
  ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().message, "open " + locked.string() + ": " + WindowsErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadFile(locked), "old");
}

TEST(WindowsReasonTextTest, UsesTheSystemsTextOrTheCode) {
  EXPECT_EQ(platform::ReasonText(ERROR_FILE_NOT_FOUND), WindowsErrorText(ERROR_FILE_NOT_FOUND));
  const std::string text = platform::ReasonText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  // A code the system has no text for.
  EXPECT_EQ(platform::ReasonText(0x2000ABCD), "winapi error #536914893");
}

TEST(WindowsInputTest, ReadsAWorkbookThatAnotherProgramHoldsOpenForWriting) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "book.xlsx";
  dir.Write("book.xlsx", "bytes");
  HANDLE holder = Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  auto read = reference::ReadWholeFile(path.string());
  ::CloseHandle(holder);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value(), "bytes");
}

TEST(WindowsNamesTest, ALoneSurrogateInANameNamesThatFileAndNoOther) {
  // The system's names may hold a lone surrogate; in UTF-8 it stands in its
  // three-byte form, which must name the file again. Any other ill-formed
  // byte names no file at all.
  TempDir dir;
  const std::string folder = testing_support::Utf8(dir.path());
  for (const char* bad : {"\\a\xC0\x80"
                          "b.txt",
                          "\\a\xED\xA0"
                          "b.txt",
                          "\\a\xF4\x90\x80\x80"
                          "b.txt"}) {
    Result<std::string> read = reference::ReadWholeFile(folder + bad);
    ASSERT_FALSE(read.ok()) << bad;
    EXPECT_EQ(read.error().message, "open " + folder + bad + ": " + WindowsErrorText(ERROR_NO_UNICODE_TRANSLATION));
  }
  const std::wstring wide = dir.path().wstring() +
                            L"\\a\xD800"
                            L"b.txt";
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system takes no lone surrogate in a name";
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, "bytes", 5, &written, nullptr));
  ::CloseHandle(file);
  Result<std::string> read = reference::ReadWholeFile(folder +
                                                      "\\a\xED\xA0\x80"
                                                      "b.txt");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value(), "bytes");
}

TEST(WindowsConsoleTest, ShowsTextOutsideAsciiThroughTheConsole) {
  // The standard error pointed at a console screen buffer of our own: the
  // platform layer must see a console and write UTF-16 characters to it.
  if (::GetConsoleWindow() == nullptr && !::AllocConsole()) GTEST_SKIP() << "no console can be had here";
  HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console screen buffer can be had here";
  HANDLE saved = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_ERROR_HANDLE, buffer);
  const std::string text = "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 \xE5\xA0\xB1";  // žluťoučký kůň 報
  platform::WriteStandardError(text);
  ::SetStdHandle(STD_ERROR_HANDLE, saved);
  wchar_t shown[32] = {};
  DWORD read = 0;
  ASSERT_TRUE(::ReadConsoleOutputCharacterW(buffer, shown, 15, COORD{0, 0}, &read));
  ::CloseHandle(buffer);
  EXPECT_EQ(std::wstring(shown, read), std::wstring(L"\u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u5831"));
}

TEST(WindowsConsoleTest, ConsoleTextGoesInWholeCharactersAndPieces) {
  // Characters of two, three and four bytes (the last a surrogate pair) laid
  // so that piece boundaries fall inside them, and one malformed byte.
  std::string text;
  std::wstring expected;
  for (int i = 0; i < 7000; ++i) {
    text += "a\xC5\xBE\xE5\xA0\xB1\xF0\x9F\x9A\x97";  // a ž 報 🚗
    expected += L"a\u017E\u5831\U0001F697";
  }
  text += "\xFF!";
  expected += L"\uFFFD!";
  std::wstring shown;
  int pieces = 0;
  platform::WriteConsolePieces(text, [&](std::wstring_view piece) {
    ++pieces;
    EXPECT_LE(piece.size(), 16384u);
    EXPECT_FALSE(piece.back() >= 0xD800 && piece.back() <= 0xDBFF) << "a surrogate pair was split";
    shown += piece;
    return true;
  });
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(shown, expected);

  // A console that stops taking text stops the writing.
  int calls = 0;
  platform::WriteConsolePieces(text, [&](std::wstring_view) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

TEST(WindowsClockTest, LogStampsAreLocalTime) {
  // Read both clocks until they agree to the second on either side of one
  // read, so that a tick between them does not count.
  for (int attempt = 0; attempt < 5; ++attempt) {
    SYSTEMTIME before;
    ::GetLocalTime(&before);
    const platform::LocalTime now = platform::Now();
    SYSTEMTIME after;
    ::GetLocalTime(&after);
    if (before.wSecond != after.wSecond) continue;
    EXPECT_EQ(now.year, before.wYear);
    EXPECT_EQ(now.month, before.wMonth);
    EXPECT_EQ(now.day, before.wDay);
    EXPECT_EQ(now.hour, before.wHour);
    EXPECT_EQ(now.minute, before.wMinute);
    EXPECT_EQ(now.second, before.wSecond);
    return;
  }
  FAIL() << "the clock never held still for a second";
}

}  // namespace
