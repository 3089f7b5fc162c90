#include "text/case_folding.h"
#include "text/case_folding_data.h"

#include <algorithm>
#include <cstddef>

namespace text {
namespace {

// One step through a UTF-8 text: the code point and the bytes it took, or,
// when the bytes at that place are not a well-formed sequence, their first
// byte alone.
struct Decoded {
  char32_t code_point;
  std::size_t length;
  bool well_formed;
};

constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

Decoded DecodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  const Decoded malformed{lead, 1, false};
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t value = 0;
  // The bounds of the second byte rule out overlong forms, surrogates and
  // values past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return malformed;
  }
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return malformed;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return malformed;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  return {value, length, true};
}

}  // namespace

char32_t FoldCase(char32_t code_point) {
  const auto runs = case_folding_data::Runs();
  // The last run starting at or before the code point is the only one whose
  // span can hold it.
  const auto after = std::ranges::upper_bound(runs, code_point, {}, &case_folding_data::FoldRun::first);
  if (after == runs.begin()) return code_point;
  const case_folding_data::FoldRun& run = *(after - 1);
  if (code_point > run.last || (code_point - run.first) % run.step != 0) return code_point;
  return static_cast<char32_t>(static_cast<int32_t>(code_point) + run.offset);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const Decoded x = DecodeAt(a, i);
    const Decoded y = DecodeAt(b, j);
    if (x.well_formed != y.well_formed) return false;
    if (x.well_formed ? FoldCase(x.code_point) != FoldCase(y.code_point) : x.code_point != y.code_point) {
      return false;
    }
    i += x.length;
    j += y.length;
  }
  return i == a.size() && j == b.size();
}

}  // namespace text
