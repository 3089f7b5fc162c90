// The generated encoding tables (encodings_data.cpp, written by
// tools/gen_encodings.mjs), split from the hand-written decoders so the
// data can be regenerated without touching code: what kind of decoder each
// encoding takes, its labels, the single-byte code pages and the multi-byte
// indexes. Read-only views of constant arrays that live for the whole
// process. Only encodings.cpp and the tests that check the tables include it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "text/encodings.h"

namespace text {

enum class DecoderKind : uint8_t {
  kUtf8,
  kSingleByte,
  kXUserDefined,
  kGb18030,  // GBK decodes the same way
  kBig5,
  kEucJp,
  kIso2022Jp,
  kShiftJis,
  kEucKr,
  kReplacement,
  kUtf16Be,
  kUtf16Le,
};

struct Encoding {
  std::string_view name;
  DecoderKind decoder;
  // Single-byte encodings: the code points of bytes 0x80..0xFF, 0 where a
  // byte maps to nothing. Null for the others.
  const char16_t* upper_half;
};

namespace encodings_data {

struct Label {
  std::string_view label;  // lower case
  const Encoding* encoding;
};

// The first pointer of a run of four-byte gb18030 sequences and the code
// point it maps to; the run continues one to one up to the next entry.
struct Gb18030Range {
  uint32_t pointer;
  uint32_t code_point;
};

// Every label, sorted by label.
extern const std::span<const Label> kLabels;

// Multi-byte indexes, indexed by pointer, 0 where a pointer maps to nothing.
// Each ends at its last mapped pointer, so lookups check the size.
extern const std::span<const uint16_t> kJis0208;
extern const std::span<const uint16_t> kJis0212;
extern const std::span<const uint16_t> kEucKr;
extern const std::span<const uint16_t> kGb18030;
extern const std::span<const uint32_t> kBig5;  // some map beyond U+FFFF
extern const std::span<const Gb18030Range> kGb18030Ranges;  // sorted by pointer

struct CodePointRange {
  uint32_t first;
  uint32_t last;
};

// What Go's strconv.IsPrint accepts (letters, marks, numbers, punctuation,
// symbols and U+0020), sorted and disjoint.
extern const std::span<const CodePointRange> kPrintable;

}  // namespace encodings_data
}  // namespace text
