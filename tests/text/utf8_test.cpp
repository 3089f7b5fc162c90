#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/encodings.h"

namespace {

using namespace std::string_view_literals;

struct Case {
  std::string_view bytes;
  char32_t code_point;  // U+FFFD for an ill-formed start
  unsigned length;      // the sequence, or the maximal subpart
  bool well_formed;
  bool cut_off;
};

// The first scalar value of each input: well-formed sequences of every
// length and at the edges of their ranges, and every kind of ill-formed
// start with the bytes the web's decoder replaces by one U+FFFD.
constexpr Case kCases[] = {
    // Well-formed, one to four bytes, the first and last of each length.
    {"\x00"sv, 0x00, 1, true, false},
    {"A", 0x41, 1, true, false},
    {"\x7F", 0x7F, 1, true, false},
    {"\xC2\x80", 0x80, 2, true, false},
    {"\xC3\xA9x", 0xE9, 2, true, false},
    {"\xDF\xBF", 0x7FF, 2, true, false},
    {"\xE0\xA0\x80", 0x800, 3, true, false},
    {"\xE2\x82\xAC", 0x20AC, 3, true, false},
    {"\xED\x9F\xBF", 0xD7FF, 3, true, false},
    {"\xEE\x80\x80", 0xE000, 3, true, false},
    {"\xEF\xBF\xBD", 0xFFFD, 3, true, false},
    {"\xEF\xBF\xBF", 0xFFFF, 3, true, false},
    {"\xF0\x90\x80\x80", 0x10000, 4, true, false},
    {"\xF0\x9F\x98\x80", 0x1F600, 4, true, false},
    {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true, false},
    // Overlong forms: C0 and C1 start nothing; E0 and F0 refuse a second
    // byte below A0 and 90.
    {"\xC0\x80", 0xFFFD, 1, false, false},
    {"\xC1\xBF", 0xFFFD, 1, false, false},
    {"\xE0\x80\x80", 0xFFFD, 1, false, false},
    {"\xE0\x9F\xBF", 0xFFFD, 1, false, false},
    {"\xF0\x80\x80\x80", 0xFFFD, 1, false, false},
    {"\xF0\x8F\xBF\xBF", 0xFFFD, 1, false, false},
    // Surrogates: ED refuses a second byte above 9F.
    {"\xED\xA0\x80", 0xFFFD, 1, false, false},
    {"\xED\xBF\xBF", 0xFFFD, 1, false, false},
    // Above U+10FFFF: F4 refuses a second byte above 8F; F5 to FF start
    // nothing.
    {"\xF4\x90\x80\x80", 0xFFFD, 1, false, false},
    {"\xF5\x80\x80\x80", 0xFFFD, 1, false, false},
    {"\xF8\x88\x80\x80\x80", 0xFFFD, 1, false, false},
    {"\xFF", 0xFFFD, 1, false, false},
    // Stray continuation bytes.
    {"\x80", 0xFFFD, 1, false, false},
    {"\xBF\x80", 0xFFFD, 1, false, false},
    // A continuation byte missing: the lead and the bytes that fit so far.
    {"\xC3x", 0xFFFD, 1, false, false},
    {"\xE2\x82x", 0xFFFD, 2, false, false},
    {"\xE2\x82\xC3\xA9", 0xFFFD, 2, false, false},
    {"\xF0\x9F\x98x", 0xFFFD, 3, false, false},
    {"\xF0\x9Fx", 0xFFFD, 2, false, false},
    // Truncated by the end of the input: more bytes could complete them.
    {"\xC3", 0xFFFD, 1, false, true},
    {"\xE2", 0xFFFD, 1, false, true},
    {"\xE2\x82", 0xFFFD, 2, false, true},
    {"\xE0\xA0", 0xFFFD, 2, false, true},
    {"\xF0\x9F\x98", 0xFFFD, 3, false, true},
    {"\xF4\x8F", 0xFFFD, 2, false, true},
    // Truncated, but already ill-formed: not cut off.
    {"\xE0\x80", 0xFFFD, 1, false, false},
    {"\xED\xA0", 0xFFFD, 1, false, false},
};

TEST(DecodeUtf8AtTest, GivesTheScalarValueOrTheMaximalSubpart) {
  for (const Case& c : kCases) {
    const std::string bytes(c.bytes);
    const text::Utf8Scalar scalar = text::DecodeUtf8At(bytes, 0);
    const std::string shown = testing::PrintToString(bytes);
    EXPECT_EQ(scalar.code_point, c.code_point) << shown;
    EXPECT_EQ(scalar.length, c.length) << shown;
    EXPECT_EQ(scalar.well_formed, c.well_formed) << shown;
    EXPECT_EQ(scalar.cut_off, c.cut_off) << shown;
    // The decoder never reads past the end it is given: the same bytes
    // inside a longer buffer decode alike.
    const std::string padded = bytes + "\x80\x80\x80";
    const text::Utf8Scalar bounded = text::DecodeUtf8At(padded.data(), padded.data() + bytes.size());
    EXPECT_EQ(bounded.length, scalar.length) << shown;
    EXPECT_EQ(bounded.cut_off, scalar.cut_off) << shown;
  }
}

// The UTF-8 decoder of the WHATWG Encoding Standard, step for step as the
// standard writes it (bytes needed, seen, and the bounds of the next one):
// the reference that stepping with DecodeUtf8At must agree with.
std::u32string WhatwgUtf8Decode(std::string_view in) {
  std::u32string out;
  char32_t code = 0;
  int needed = 0;
  int seen = 0;
  int lower = 0x80;
  int upper = 0xBF;
  for (std::size_t i = 0; i <= in.size();) {
    if (i == in.size()) {
      if (needed != 0) out += U'\uFFFD';
      break;
    }
    const int byte = static_cast<unsigned char>(in[i++]);
    if (needed == 0) {
      if (byte < 0x80) {
        out += static_cast<char32_t>(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        code = static_cast<char32_t>(byte & 0x1F);
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
        code = static_cast<char32_t>(byte & 0xF);
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
        code = static_cast<char32_t>(byte & 0x7);
      } else {
        out += U'\uFFFD';
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      code = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      --i;  // the byte is read again
      out += U'\uFFFD';
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    code = code << 6 | static_cast<char32_t>(byte & 0x3F);
    if (++seen == needed) {
      out += code;
      code = 0;
      needed = seen = 0;
    }
  }
  return out;
}

// Stepping through a text with the decoder, one U+FFFD per ill-formed
// subpart, gives what the web's decoder gives, on the cases above, on them
// all in a row and on arbitrary bytes; the "utf-8" decoder of the encodings
// steps so, and CountUtf8Scalars counts the steps.
TEST(DecodeUtf8AtTest, StepsAsTheWebDecoderReplaces) {
  std::vector<std::string> texts;
  std::string all;
  for (const Case& c : kCases) {
    texts.emplace_back(c.bytes);
    texts.push_back(std::string(c.bytes) + "z");
    all += c.bytes;
  }
  texts.push_back(all);
  uint32_t state = 2024;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes(static_cast<std::size_t>(i % 9), '\0');
    for (char& b : bytes) {
      state = state * 1103515245u + 12345u;
      // Mostly lead and continuation bytes, now and then ASCII.
      const uint32_t pick = state >> 16;
      b = static_cast<char>(pick % 7 == 0 ? 'a' : 0x80 + pick % 0x80);
    }
    texts.push_back(bytes);
  }
  const text::Encoding* utf8 = text::FindEncoding("utf8");
  ASSERT_NE(utf8, nullptr);
  for (const std::string& text : texts) {
    std::u32string stepped;
    for (std::size_t at = 0; at < text.size();) {
      const text::Utf8Scalar scalar = text::DecodeUtf8At(text, at);
      stepped += scalar.code_point;
      at += scalar.length;
    }
    const std::string shown = testing::PrintToString(text);
    EXPECT_EQ(stepped, WhatwgUtf8Decode(text)) << shown;
    EXPECT_EQ(text::CountUtf8Scalars(text), stepped.size()) << shown;
    std::string encoded;
    for (const char32_t code : stepped) text::AppendUtf8(encoded, code);
    EXPECT_EQ(text::DecodeToUtf8(*utf8, text), encoded) << shown;
  }
}

}  // namespace
