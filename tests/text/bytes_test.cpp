#include "text/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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

// MoveBytes (memcpy and memmove on Windows) against a byte-by-byte copy
// through a separate buffer: every length up to past its four-block steps, and some
// long ones, with the target before, on and after the source at distances
// around its word and block sizes, and at every alignment. The bytes around
// the target stay as they were.
TEST(BytesTest, MoveBytesMovesEveryLengthAndOverlapLikeACopyThroughABuffer) {
  constexpr std::ptrdiff_t kMargin = 96;
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (std::size_t n : {255u, 256u, 257u, 1000u, 2047u, 2048u, 4099u, 65536u + 17u}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    const auto size = static_cast<std::ptrdiff_t>(n);
    std::vector<std::ptrdiff_t> shifts = {-size - 5, -size, 0, size, size + 3};
    for (std::ptrdiff_t d : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95}) {
      shifts.push_back(d);
      shifts.push_back(-d);
    }
    for (const std::ptrdiff_t shift : shifts) {
      const std::ptrdiff_t lowest = std::min<std::ptrdiff_t>(0, shift);
      const std::ptrdiff_t span = size + std::max<std::ptrdiff_t>(0, shift) - lowest;
      for (std::ptrdiff_t align = 0; align < (n <= 80 ? 16 : 2); ++align) {
        std::string buffer(static_cast<std::size_t>(span + 2 * kMargin + 16), '\0');
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>(i * 131 + 7);
        const std::ptrdiff_t from = kMargin + align - lowest;
        const std::ptrdiff_t to = from + shift;
        // Byte by byte, not through the library's copy (which MoveBytes is
        // on Windows).
        std::vector<char> moved(n);
        for (std::size_t i = 0; i < n; ++i) moved[i] = buffer[static_cast<std::size_t>(from) + i];
        std::string expected = buffer;
        for (std::size_t i = 0; i < n; ++i) expected[static_cast<std::size_t>(to) + i] = moved[i];
        EXPECT_EQ(text::MoveBytes(buffer.data() + to, buffer.data() + from, n), buffer.data() + to);
        ASSERT_EQ(buffer, expected) << "length " << n << ", shift " << shift << ", alignment " << align;
      }
    }
  }
}

}  // namespace
