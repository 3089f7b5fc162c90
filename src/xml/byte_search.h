// Finding the next byte the sheet scanner has to look at, sixteen bytes at a
// time.
//
// The scanner spends most of its time walking over ordinary characters: the
// text of cells and the values of attributes. These searches find the first
// byte of a run that is not ordinary; Tag gives masks of the bytes that matter
// in a cell's start tag, 32 at once. There are two implementations with the
// same results: a wide one that compares sixteen bytes at once through
// text/byte_search.h (where the processor can: SSE2, part of every x86-64
// processor), and a portable one that looks at one byte at a time, used on
// every other target and tested against the first. The searches never read
// outside [p, end); Tag reads exactly its 32 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/byte_search.h"

namespace xml {

// Bytes that end a run of ordinary character data: '<', '&', ']', and every
// byte below 0x20 but tab and line feed (carriage return included), and every
// byte from 0x80 on (the start or middle of a UTF-8 sequence).
inline constexpr std::array<bool, 256> kTextStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 256; ++c) {
    stops[static_cast<std::size_t>(c)] =
        c == '<' || c == '&' || c == ']' || (c < 0x20 && c != '\t' && c != '\n') || c >= 0x80;
  }
  return stops;
}();

// Bytes that end a run of an attribute value quoted with `quote`: the quote,
// '<', '&', every byte below 0x20 and every byte from 0x80 on.
inline bool IsValueStop(unsigned char c, char quote) {
  return c == static_cast<unsigned char>(quote) || c == '<' || c == '&' || c < 0x20 || c >= 0x80;
}

// What a short start tag is read with: for each of 32 bytes (bit i for the
// byte at i), whether it is a double quote, whether it is '>', and whether
// it may not stand in a plain attribute value ('<', '&', every byte below
// 0x20 and every byte from 0x80 on).
struct TagMasks {
  uint32_t quotes = 0;
  uint32_t closes = 0;
  uint32_t stops = 0;
};
inline constexpr std::size_t kTagMaskBytes = 32;

struct PortableSearch {
  // The masks of the 32 bytes from `p`, which must all be readable.
  static TagMasks Tag(const char* p) {
    TagMasks masks;
    for (std::size_t i = 0; i < kTagMaskBytes; ++i) {
      const auto c = static_cast<unsigned char>(p[i]);
      const uint32_t bit = uint32_t{1} << i;
      if (c == '"') masks.quotes |= bit;
      if (c == '>') masks.closes |= bit;
      if (c == '<' || c == '&' || c < 0x20 || c >= 0x80) masks.stops |= bit;
    }
    return masks;
  }

  static const char* TextStop(const char* p, const char* end) {
    while (p != end && !kTextStops[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }
  static const char* ValueStop(const char* p, const char* end, char quote) {
    while (p != end && !IsValueStop(static_cast<unsigned char>(*p), quote)) ++p;
    return p;
  }
};

#ifdef YEARLOOM_HAVE_SSE2
struct Sse2Search {
  static TagMasks Tag(const char* p) {
    TagMasks masks;
    for (std::size_t half = 0; half < 2; ++half) {
      const auto block = text::ByteBlock::Load(p + text::ByteBlock::kSize * half);
      const auto stops = block.Equal('<') | block.Equal('&') | block.ControlOrBeyondAscii();
      const std::size_t shift = text::ByteBlock::kSize * half;
      masks.quotes |= block.Equal('"').Bits() << shift;
      masks.closes |= block.Equal('>').Bits() << shift;
      masks.stops |= stops.Bits() << shift;
    }
    return masks;
  }

  static const char* TextStop(const char* p, const char* end) {
    while (end - p >= static_cast<std::ptrdiff_t>(text::ByteBlock::kSize)) {
      const auto block = text::ByteBlock::Load(p);
      const auto control = block.ControlOrBeyondAscii().Except(block.Equal('\t') | block.Equal('\n'));
      const auto stops = (block.Equal('<') | block.Equal('&')) | (block.Equal(']') | control);
      if (const uint32_t mask = stops.Bits(); mask != 0) return p + text::LowestBit(mask);
      p += text::ByteBlock::kSize;
    }
    return PortableSearch::TextStop(p, end);
  }

  static const char* ValueStop(const char* p, const char* end, char quote) {
    // Most values are a few bytes long, and one wide compare finds their end
    // in fewer steps than crossing them one by one would take.
    const text::ByteBlock::Repeated quotes(quote);
    while (end - p >= static_cast<std::ptrdiff_t>(text::ByteBlock::kSize)) {
      const auto block = text::ByteBlock::Load(p);
      const auto stops = (block.Equal(quotes) | block.Equal('<')) | (block.Equal('&') | block.ControlOrBeyondAscii());
      if (const uint32_t mask = stops.Bits(); mask != 0) return p + text::LowestBit(mask);
      p += text::ByteBlock::kSize;
    }
    return PortableSearch::ValueStop(p, end, quote);
  }
};
using ByteSearch = Sse2Search;
#else
using ByteSearch = PortableSearch;
#endif

}  // namespace xml
