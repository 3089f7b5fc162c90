// Finding the first of a set of bytes, sixteen bytes at a time where the
// processor compares them so: the one CPU-specific part of the byte searches
// of the XML scanner and the CSV writer.
//
// ByteBlock holds sixteen bytes in one SSE2 register (SSE2 is part of every
// x86-64 processor, so it is chosen whenever the compiler targets one) and
// compares them with a byte or a class of bytes into a ByteMatch, one bit per
// byte once taken as Bits(). Without SSE2, YEARLOOM_HAVE_SSE2 is not defined,
// there is no ByteBlock, and callers take their byte-at-a-time loops.
// FindFirstOf is a whole search for a fixed list of bytes, on every target.
// Nothing reads outside what it is given: ByteBlock::Load reads exactly
// sixteen bytes, and FindFirstOf stays within [p, end).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define YEARLOOM_HAVE_SSE2 1
#endif

namespace text {

// The index of the lowest set bit of `mask`, which must not be 0.
inline unsigned LowestBit(uint32_t mask) { return static_cast<unsigned>(std::countr_zero(mask)); }

#ifdef YEARLOOM_HAVE_SSE2
// Which bytes of a ByteBlock matched; combined before they are taken as
// bits, so that a set of several bytes costs one bit extraction.
class ByteMatch {
 public:
  ByteMatch operator|(ByteMatch other) const { return ByteMatch(_mm_or_si128(bytes_, other.bytes_)); }
  // These matches without those of `other`.
  ByteMatch Except(ByteMatch other) const { return ByteMatch(_mm_andnot_si128(other.bytes_, bytes_)); }
  // Bit i for byte i.
  uint32_t Bits() const { return static_cast<uint32_t>(_mm_movemask_epi8(bytes_)); }

 private:
  friend class ByteBlock;
  explicit ByteMatch(__m128i bytes) : bytes_(bytes) {}
  __m128i bytes_;
};

class ByteBlock {
 public:
  static constexpr std::size_t kSize = 16;

  // A byte repeated over a block, made once to compare many blocks with.
  class Repeated {
   public:
    explicit Repeated(char byte) : bytes_(_mm_set1_epi8(byte)) {}

   private:
    friend class ByteBlock;
    __m128i bytes_;
  };

  // The sixteen bytes from `p`, which must all be readable.
  static ByteBlock Load(const char* p) { return ByteBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

  ByteMatch Equal(Repeated byte) const { return ByteMatch(_mm_cmpeq_epi8(bytes_, byte.bytes_)); }
  ByteMatch Equal(char byte) const { return Equal(Repeated(byte)); }
  // The bytes below 0x20 and those from 0x80 on: a signed compare takes the
  // latter as negative, below 0x20 together with the control characters.
  ByteMatch ControlOrBeyondAscii() const { return ByteMatch(_mm_cmplt_epi8(bytes_, _mm_set1_epi8(0x20))); }

 private:
  explicit ByteBlock(__m128i bytes) : bytes_(bytes) {}
  __m128i bytes_;
};
#endif

// The first byte in [p, end) that is one of `kBytes`, or `end` when none is.
template <char... kBytes>
const char* FindFirstOf(const char* p, const char* end) {
#ifdef YEARLOOM_HAVE_SSE2
  for (; end - p >= static_cast<std::ptrdiff_t>(ByteBlock::kSize); p += ByteBlock::kSize) {
    const ByteBlock block = ByteBlock::Load(p);
    const uint32_t bits = (block.Equal(kBytes) | ...).Bits();
    if (bits != 0) return p + LowestBit(bits);
  }
#endif
  static constexpr std::array<bool, 256> kInSet = [] {
    std::array<bool, 256> in_set{};
    ((in_set[static_cast<unsigned char>(kBytes)] = true), ...);
    return in_set;
  }();
  for (; p != end; ++p) {
    if (kInSet[static_cast<unsigned char>(*p)]) return p;
  }
  return end;
}

}  // namespace text
