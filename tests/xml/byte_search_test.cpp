#include "xml/byte_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every byte value at every offset of a buffer of ordinary bytes, and buffers
// of mixed bytes: the wide search stops where the portable one does, and
// that is at the first byte the tables call a stop; the wide masks of a tag
// are the portable ones.
TEST(ByteSearchTest, WideAndPortableStopAtTheSameByte) {
  std::vector<std::string> buffers;
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string buffer(40, 'x');
      buffer[at] = static_cast<char>(byte);
      buffers.push_back(buffer);
      buffers.push_back(buffer.substr(0, at + 1));  // the stop as the last byte
    }
  }
  uint32_t state = 1;
  for (int i = 0; i < 2000; ++i) {
    std::string buffer(static_cast<std::size_t>(1 + i % 70), 'x');
    for (char& c : buffer) {
      state = state * 1103515245u + 12345u;
      // Mostly ordinary letters, now and then any byte.
      c = (state >> 16) % 13 == 0 ? static_cast<char>(state >> 24) : static_cast<char>('a' + (state >> 16) % 26);
    }
    buffers.push_back(buffer);
  }
  for (const std::string& buffer : buffers) {
    const char* begin = buffer.data();
    const char* end = begin + buffer.size();
    for (std::size_t from = 0; from <= buffer.size(); from += 5) {
      const char* portable = xml::PortableSearch::TextStop(begin + from, end);
      EXPECT_EQ(xml::ByteSearch::TextStop(begin + from, end), portable);
      for (const char* q = begin + from; q != portable; ++q)
        EXPECT_FALSE(xml::kTextStops[static_cast<unsigned char>(*q)]);
      if (portable != end) {
        EXPECT_TRUE(xml::kTextStops[static_cast<unsigned char>(*portable)]);
      }
      if (static_cast<std::size_t>(end - (begin + from)) >= xml::kTagMaskBytes) {
        const xml::TagMasks wide_masks = xml::ByteSearch::Tag(begin + from);
        const xml::TagMasks portable_masks = xml::PortableSearch::Tag(begin + from);
        EXPECT_EQ(wide_masks.quotes, portable_masks.quotes);
        EXPECT_EQ(wide_masks.closes, portable_masks.closes);
        EXPECT_EQ(wide_masks.stops, portable_masks.stops);
      }
      for (char quote : {'"', '\''}) {
        const char* value = xml::PortableSearch::ValueStop(begin + from, end, quote);
        EXPECT_EQ(xml::ByteSearch::ValueStop(begin + from, end, quote), value);
        if (value != end) {
          EXPECT_TRUE(xml::IsValueStop(static_cast<unsigned char>(*value), quote));
        }
      }
    }
  }
}

}  // namespace
