/*
 * Compares the padded text with printf's for a grid of widths and values.
 */
#include "text/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// printf's "%0*lld" is the reference: the sign counts towards the width.
TEST(AppendZeroPaddedTest, WritesWhatPrintfWrites) {
  // Values on both sides of a change in digit count, with both signs. The smallest one has no
  // positive counterpart in 64 bits, so it cannot simply be negated.
  const int64_t values[] = {0,
                            1,
                            9,
                            10,
                            42,
                            999,
                            2024,
                            -1,
                            -5,
                            -42,
                            -999,
                            -2024,
                            100000,
                            -100000,
                            std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min()};
  for (int width : {0, 1, 2, 3, 4, 6, 25}) {
    for (int64_t value : values) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%0*lld", width, static_cast<long long>(value));
      // The "x" shows that text is appended, not replaced: -5 at width 4 must give "x-005".
      std::string out = "x";
      text::AppendZeroPadded(out, value, width);
      EXPECT_EQ(out, std::string("x") + expected) << value << " width " << width;
    }
  }
}

}  // namespace
