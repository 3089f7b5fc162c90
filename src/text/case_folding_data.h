// The generated case-folding table (case_folding_data.cpp, written by
// tools/gen_case_folding.py), split from the hand-written comparison so the
// data can be regenerated without touching code. A read-only view of a
// constant array that lives for the whole process. Only case_folding.cpp and
// its tests include it.
#pragma once

#include <cstdint>
#include <span>

namespace text::case_folding_data {

// Code points first, first + step, ... up to last, each folding to itself
// plus offset.
struct FoldRun {
  char32_t first;
  char32_t last;
  int32_t offset;
  uint32_t step;  // 1 or 2
};

// Every run of the simple case folding, sorted by first code point; the spans
// from first to last do not overlap.
std::span<const FoldRun> Runs();

}  // namespace text::case_folding_data
