// Finding the next byte the sheet scanner has to look at, sixteen bytes at a
// time.
//
// The scanner spends most of its time walking over ordinary characters: the
// text of cells and the values of attributes. These searches find the first
// byte of a run that is not ordinary; Tag gives masks of the bytes that matter
// in a cell's start tag, 32 at once. There are two implementations with the
// same results: one with SSE2 compares through the compiler's intrinsics
// (SSE2 is part of every x86-64 processor, so it is chosen when the compiler
// targets one), and a portable one that looks at one byte at a time, used on
// every other target and tested against the first. The searches never read
// outside [p, end); Tag reads exactly its 32 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define YEARLOOM_HAVE_SSE2 1
#endif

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
  static int FirstBit(unsigned mask) {
#if defined(__GNUC__)
    return __builtin_ctz(mask);
#else
    int bit = 0;
    while ((mask & 1u) == 0) {
      mask >>= 1;
      ++bit;
    }
    return bit;
#endif
  }

  static TagMasks Tag(const char* p) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i close = _mm_set1_epi8('>');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i space = _mm_set1_epi8(0x20);
    TagMasks masks;
    for (std::size_t half = 0; half < 2; ++half) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * half));
      const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, amp)),
                                         _mm_cmplt_epi8(bytes, space));
      const std::size_t shift = 16 * half;
      masks.quotes |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote))) << shift;
      masks.closes |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, close))) << shift;
      masks.stops |= static_cast<uint32_t>(_mm_movemask_epi8(stops)) << shift;
    }
    return masks;
  }

  static const char* TextStop(const char* p, const char* end) {
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i bracket = _mm_set1_epi8(']');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A signed compare takes the bytes from 0x80 on as negative: below
      // 0x20 together with the control characters.
      const __m128i control = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, line_feed)),
                                               _mm_cmplt_epi8(bytes, space));
      const __m128i stops = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, amp)),
          _mm_or_si128(_mm_cmpeq_epi8(bytes, bracket), control));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
      if (mask != 0) return p + FirstBit(mask);
      p += 16;
    }
    return PortableSearch::TextStop(p, end);
  }

  static const char* ValueStop(const char* p, const char* end, char quote) {
    // Most values are a few bytes long, and one wide compare finds their end
    // in fewer steps than crossing them one by one would take.
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, lt)),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, amp), _mm_cmplt_epi8(bytes, space)));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
      if (mask != 0) return p + FirstBit(mask);
      p += 16;
    }
    return PortableSearch::ValueStop(p, end, quote);
  }
};
using ByteSearch = Sse2Search;
#else
using ByteSearch = PortableSearch;
#endif

}  // namespace xml
