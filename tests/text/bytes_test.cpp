#include "text/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/byte_search.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// The first `c` in [p, end), through the one byte search there is, for the
// bytes these tests look for.
const char* FindByte(const char* p, const char* end, char c) {
  switch (c) {
    case '"':
      return text::FindFirstOf<'"'>(p, end);
    case '\x7F':
      return text::FindFirstOf<'\x7F'>(p, end);
    case '\x80':
      return text::FindFirstOf<'\x80'>(p, end);
    case '\xFF':
      return text::FindFirstOf<'\xFF'>(p, end);
    case '\0':
      return text::FindFirstOf<'\0'>(p, end);
    case '0':
      return text::FindFirstOf<'0'>(p, end);
    default:
      ADD_FAILURE() << "no search for " << int(c);
      return end;
  }
}

// Every length across the word and block sizes, with the one differing or
// wanted byte at every place, and bytes on both sides of 0x80 (which must
// order as unsigned): each answer must be the standard library's.
TEST(BytesTest, AgreesWithTheStandardLibraryAtEveryLengthAndPlace) {
  for (std::size_t n = 0; n <= 41; ++n) {
    std::string base(n, 'a');
    for (std::size_t i = 0; i < n; ++i) base[i] = static_cast<char>('a' + i % 26);
    const std::string_view a = base;
    EXPECT_TRUE(text::SameBytes(a, a));
    EXPECT_EQ(FindByte(a.data(), a.data() + n, '"'), a.data() + n) << n;

    for (std::size_t at = 0; at < n; ++at) {
      for (char other : {'"', '\x7F', '\x80', '\xFF', '\0'}) {
        std::string changed = base;
        changed[at] = other;
        const std::string_view b = changed;
        EXPECT_EQ(text::SameBytes(a, b), a == b) << n << " " << at;
        EXPECT_EQ(Sign(text::CompareBytes(a, b)), Sign(a.compare(b))) << n << " " << at << " " << int(other);
        EXPECT_EQ(Sign(text::CompareBytes(b, a)), Sign(b.compare(a))) << n << " " << at << " " << int(other);
        const char* found = FindByte(b.data(), b.data() + n, other);
        EXPECT_EQ(found - b.data(), static_cast<std::ptrdiff_t>(b.find(other))) << n << " " << at;
      }
    }
    // A prefix sorts first and is never the same.
    if (n > 0) {
      const std::string_view prefix = a.substr(0, n - 1);
      EXPECT_FALSE(text::SameBytes(a, prefix));
      EXPECT_GT(text::CompareBytes(a, prefix), 0);
      EXPECT_LT(text::CompareBytes(prefix, a), 0);
    }
    EXPECT_EQ(text::CompareBytes(a, std::string(base)), 0);

    // Copies leave the bytes around the target untouched.
    std::string target(n + 2, '#');
    text::CopyBytes(target.data() + 1, base.data(), n);
    EXPECT_EQ(target, "#" + base + "#") << n;
  }
}

TEST(BytesTest, FindsTheFirstOfSeveralAndNothingPastTheEnd) {
  const std::string text = "0123456789abcdef\"0123456789\"x\"";
  const char* begin = text.data();
  EXPECT_EQ(FindByte(begin, begin + text.size(), '"') - begin, 16);
  EXPECT_EQ(FindByte(begin + 17, begin + text.size(), '"') - begin, 27);
  // The range ends before the byte: not found, although it stands next.
  EXPECT_EQ(FindByte(begin, begin + 16, '"'), begin + 16);
  EXPECT_EQ(FindByte(begin, begin, '0'), begin);
}

}  // namespace
