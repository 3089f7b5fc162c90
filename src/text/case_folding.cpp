#include "text/case_folding.h"

#include <algorithm>
#include <cstddef>

#include "text/case_folding_data.h"
#include "text/utf8.h"

namespace text {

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
    const Utf8Scalar x = DecodeUtf8At(a, i);
    const Utf8Scalar y = DecodeUtf8At(b, j);
    if (x.well_formed != y.well_formed) return false;
    if (!x.well_formed) {
      // A byte that starts no well-formed sequence stands for itself alone.
      if (a[i] != b[j]) return false;
      ++i;
      ++j;
      continue;
    }
    if (FoldCase(x.code_point) != FoldCase(y.code_point)) return false;
    i += x.length;
    j += y.length;
  }
  return i == a.size() && j == b.size();
}

}  // namespace text
