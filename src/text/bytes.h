// Comparing and copying bytes in our own inline code, for the
// paths that run for every cell or row: there the C runtime's memcmp, memchr
// and memcpy cost a library call each, and the Windows build reaches them in
// the system's msvcrt.dll, whose memcmp and memchr look at one byte at a time.
//
// Each gives what its library twin gives (bytes compared as unsigned chars),
// reads nothing outside the ranges it is handed, and allocates nothing.
// The inline ones are written for the short texts of cells (a few to a few
// dozen bytes); their long copies go to memcpy. MoveBytes is the program's
// memcpy and memmove on Windows (platform/windows_runtime.cpp), where the C
// runtime's copy moves short ranges a few bytes at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace text {

namespace bytes_detail {

// Unaligned loads and stores of fixed sizes, which compilers make single
// moves (a memcpy of a constant size is never a call).
inline uint64_t Load8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline uint32_t Load4(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline void Store8(char* p, uint64_t word) { std::memcpy(p, &word, sizeof word); }
inline void Store4(char* p, uint32_t word) { std::memcpy(p, &word, sizeof word); }

// A word's bytes in the order they stand in memory, most significant first,
// so that words compare as their bytes do.
inline uint64_t InMemoryOrder(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
  return word;
}

}  // namespace bytes_detail

// Whether `a` and `b` hold the same bytes.
inline bool SameBytes(std::string_view a, std::string_view b) {
  using namespace bytes_detail;
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      if (Load8(x + i) != Load8(y + i)) return false;
    }
    return Load8(x + n - 8) == Load8(y + n - 8);
  }
  if (n >= 4) return Load4(x) == Load4(y) && Load4(x + n - 4) == Load4(y + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// Negative, 0 or positive as `a` sorts before, with or after `b`, byte by
// byte and a prefix first: the order of std::string_view::compare.
inline int CompareBytes(std::string_view a, std::string_view b) {
  using namespace bytes_detail;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = Load8(a.data() + i);
    const uint64_t y = Load8(b.data() + i);
    if (x != y) return InMemoryOrder(x) < InMemoryOrder(y) ? -1 : 1;
  }
  for (; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The order of CompareBytes, for sorting.
struct BytesBefore {
  bool operator()(std::string_view a, std::string_view b) const { return CompareBytes(a, b) < 0; }
};
struct BytesSame {
  bool operator()(std::string_view a, std::string_view b) const { return SameBytes(a, b); }
};

namespace bytes_detail {

// Copies `n` bytes, at most 32, reading every one before writing any, so
// the two ranges may overlap either way.
inline void CopyShort(char* out, const char* in, std::size_t n) {
  if (n >= 16) {
    const uint64_t a = Load8(in), b = Load8(in + 8), c = Load8(in + n - 16), d = Load8(in + n - 8);
    Store8(out, a);
    Store8(out + 8, b);
    Store8(out + n - 16, c);
    Store8(out + n - 8, d);
  } else if (n >= 8) {
    const uint64_t a = Load8(in), b = Load8(in + n - 8);
    Store8(out, a);
    Store8(out + n - 8, b);
  } else if (n >= 4) {
    const uint32_t a = Load4(in), b = Load4(in + n - 4);
    Store4(out, a);
    Store4(out + n - 4, b);
  } else if (n > 0) {
    const char a = in[0], b = in[n / 2], c = in[n - 1];
    out[0] = a;
    out[n / 2] = b;
    out[n - 1] = c;
  }
}

}  // namespace bytes_detail

// Copies the `n` bytes at `in` to `out`; the two must not overlap.
inline void CopyBytes(char* out, const char* in, std::size_t n) {
  if (n > 32) {
    std::memcpy(out, in, n);
  } else {
    bytes_detail::CopyShort(out, in, n);
  }
}

// Copies the `n` bytes at `in` to `out`, as memmove does: the two may
// overlap. Gives back `out`. Not inline: a call, worth its cost for copies
// of any length.
char* MoveBytes(char* out, const char* in, std::size_t n);

}  // namespace text
