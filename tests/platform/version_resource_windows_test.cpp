// The tool's version resource, read back from the built yearloom.exe the way
// Explorer's file properties and PowerShell's VersionInfo read it: the numbers
// and texts must be the project's version from CMakeLists.txt, and the texts
// must arrive as the characters they are written with (the copyright sign).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/system_texts.h"

namespace {

using testing_support::WideText;

struct VersionNumbers {
  unsigned major = 0, minor = 0, patch = 0;
};

// Splits the version text into its three numbers, so "1.2.3" gives 1, 2 and 3. With fewer than
// three the check fails but the test goes on, and the parts that were not read stay zero.
VersionNumbers ProjectVersion() {
  VersionNumbers numbers;
  const int read = std::sscanf(YEARLOOM_VERSION, "%u.%u.%u", &numbers.major, &numbers.minor, &numbers.patch);
  EXPECT_EQ(read, 3) << "YEARLOOM_VERSION is " << YEARLOOM_VERSION;
  return numbers;
}

// The whole version information block of the tool, empty when it has none.
std::vector<unsigned char> ToolVersionInfo() {
  const std::wstring path = WideText(YEARLOOM_BINARY);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> block(size);
  // A failed read also gives an empty block, so callers need just one check for both failures.
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
  return block;
}

// Looks up one text by its full path inside the block, and returns nullopt when there is no such
// entry. The system hands back a pointer into the block; the text is copied out, so the result
// does not depend on how long the block lives.
std::optional<std::wstring> StringValue(std::vector<unsigned char>& block, const std::wstring& sub_block) {
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), sub_block.c_str(), &value, &length) || value == nullptr) return std::nullopt;
  const auto* text = static_cast<const wchar_t*>(value);
  // For texts the system gives the length in characters, not bytes, so it can size the string
  // directly.
  std::wstring result(text, length);
  // The length counts the terminating null, when there is one.
  if (const auto end = result.find(L'\0'); end != std::wstring::npos) result.resize(end);
  return result;
}

TEST(VersionResourceTest, FixedPartHoldsTheProjectVersionOfAReleasedProgram) {
  std::vector<unsigned char> block = ToolVersionInfo();
  ASSERT_FALSE(block.empty()) << "the tool " << YEARLOOM_BINARY << " carries no version resource";
  void* value = nullptr;
  UINT length = 0;
  // The path of a single backslash selects the fixed part. The pointer returned leads into the
  // block, which must therefore outlive every use of it below.
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", &value, &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);

  const VersionNumbers version = ProjectVersion();
  // A version is four 16-bit numbers packed in two DWORDs: 1.2.3 is stored as 0x00010002 in the
  // high one and 0x00030000 in the low one, with the fourth number zero.
  for (const auto& [name, high, low] : {std::tuple{"file", fixed.dwFileVersionMS, fixed.dwFileVersionLS},
                                        std::tuple{"product", fixed.dwProductVersionMS, fixed.dwProductVersionLS}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(HIWORD(high), version.major);
    EXPECT_EQ(LOWORD(high), version.minor);
    EXPECT_EQ(HIWORD(low), version.patch);
    EXPECT_EQ(LOWORD(low), 0u);
  }
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  // The mask tells which flag bits are valid, so bits outside it are left out of the check.
  EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";
}

TEST(VersionResourceTest, TextsNameTheProductItsVersionAndCopyrightInUsEnglish) {
  std::vector<unsigned char> block = ToolVersionInfo();
  ASSERT_FALSE(block.empty()) << "the tool " << YEARLOOM_BINARY << " carries no version resource";

  // Explorer picks the texts through the first translation listed.
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // The entry is an array of WORD pairs, language first and code page second, and its length is in
  // bytes; one whole pair must be there before it is read.
  ASSERT_GE(length, 2 * sizeof(WORD));
  const auto* translation = static_cast<const WORD*>(value);
  EXPECT_EQ(translation[0], 0x0409) << "US English";
  EXPECT_EQ(translation[1], 1200) << "UTF-16";

  // The table is named by the language and code page in hexadecimal: 0409, then 04B0, which is
  // 1200. It must match the translation checked above.
  const std::wstring table = L"\\StringFileInfo\\040904B0\\";
  const std::wstring version = WideText(YEARLOOM_VERSION);
  const std::wstring holder = WideText(YEARLOOM_COPYRIGHT_HOLDER);
  const std::wstring expected[][2] = {
      {L"ProductName", L"yearloom"},
      {L"ProductVersion", version},
      {L"FileVersion", version},
      {L"OriginalFilename", L"yearloom.exe"},
      {L"CompanyName", holder},
      {L"LegalCopyright", L"Copyright \u00A9 " + WideText(YEARLOOM_COPYRIGHT_YEAR) + L" " + holder + L". MIT License."},
  };
  for (const auto& [name, text] : expected) {
    const std::optional<std::wstring> found = StringValue(block, table + name);
    ASSERT_TRUE(found.has_value()) << testing_support::Utf8(name) << " is missing";
    EXPECT_EQ(*found, text) << testing_support::Utf8(name);
  }
  const std::optional<std::wstring> description = StringValue(block, table + L"FileDescription");
  ASSERT_TRUE(description.has_value());
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(description->rfind(L"yearloom", 0), 0u) << "the description starts with the tool's name";
}

}  // namespace
