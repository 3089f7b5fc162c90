#include "text/bytes.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace text {

namespace {

// Sixteen bytes moved as one unit: an SSE2 register where the processor has
// one (every x86-64 does), two words elsewhere.
#if defined(__SSE2__) || defined(_M_X64)
using Block = __m128i;
inline Block LoadBlock(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreBlock(char* p, Block block) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block); }
#else
struct Block {
  uint64_t low, high;
};
inline Block LoadBlock(const char* p) { return Block{bytes_detail::Load8(p), bytes_detail::Load8(p + 8)}; }
inline void StoreBlock(char* p, Block block) {
  bytes_detail::Store8(p, block.low);
  bytes_detail::Store8(p + 8, block.high);
}
#endif
constexpr std::size_t kBlock = 16;
// From this length on, forward copies are a string move (below it, starting
// one costs more than the blocks).
[[maybe_unused]] constexpr std::size_t kStringMoveBytes = 2048;

}  // namespace

char* MoveBytes(char* out, const char* in, std::size_t n) {
  using namespace bytes_detail;
  // Up to 64 bytes: everything is read before anything is written, so the
  // ranges may overlap either way.
  if (n <= 2 * kBlock) {
    CopyShort(out, in, n);
    return out;
  }
  if (n <= 4 * kBlock) {
    const Block a = LoadBlock(in), b = LoadBlock(in + kBlock);
    const Block c = LoadBlock(in + n - 2 * kBlock), d = LoadBlock(in + n - kBlock);
    StoreBlock(out, a);
    StoreBlock(out + kBlock, b);
    StoreBlock(out + n - 2 * kBlock, c);
    StoreBlock(out + n - kBlock, d);
    return out;
  }
  // Longer: whole blocks, four at a time, in the direction that never writes
  // over a byte still to be read. That is forwards when the target starts
  // before the source or the two do not overlap (the distance, taken modulo
  // the address space, is then at least n), else backwards. The block at the
  // far end, which the steps may not reach whole, is read first and written
  // last.
  const std::size_t distance = reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(in);
  if (distance >= n) {
#if defined(__GNUC__) && defined(__x86_64__)
    // Long forward copies go to the processor's own string move, which
    // moves whole cache lines once it is under way (fast on every x86-64 of
    // the last decade) and copies forwards byte by byte as far as the result
    // goes, so the target may start before the source.
    if (n >= kStringMoveBytes) {
      char* to = out;
      asm volatile("rep movsb" : "+D"(to), "+S"(in), "+c"(n) : : "memory");
      return out;
    }
#endif
    const Block last = LoadBlock(in + n - kBlock);
    std::size_t i = 0;
    for (; i + 4 * kBlock <= n; i += 4 * kBlock) {
      const Block a = LoadBlock(in + i), b = LoadBlock(in + i + kBlock);
      const Block c = LoadBlock(in + i + 2 * kBlock), d = LoadBlock(in + i + 3 * kBlock);
      StoreBlock(out + i, a);
      StoreBlock(out + i + kBlock, b);
      StoreBlock(out + i + 2 * kBlock, c);
      StoreBlock(out + i + 3 * kBlock, d);
    }
    for (; i + kBlock <= n; i += kBlock) StoreBlock(out + i, LoadBlock(in + i));
    StoreBlock(out + n - kBlock, last);
  } else {
    const Block first = LoadBlock(in);
    std::size_t i = n;
    for (; i >= 4 * kBlock; i -= 4 * kBlock) {
      const char* from = in + i - 4 * kBlock;
      char* to = out + i - 4 * kBlock;
      const Block a = LoadBlock(from), b = LoadBlock(from + kBlock);
      const Block c = LoadBlock(from + 2 * kBlock), d = LoadBlock(from + 3 * kBlock);
      StoreBlock(to + 3 * kBlock, d);
      StoreBlock(to + 2 * kBlock, c);
      StoreBlock(to + kBlock, b);
      StoreBlock(to, a);
    }
    for (; i >= kBlock; i -= kBlock) StoreBlock(out + i - kBlock, LoadBlock(in + i - kBlock));
    StoreBlock(out, first);
  }
  return out;
}

}  // namespace text
