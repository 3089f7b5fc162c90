/*
 * Checks exact arithmetic on unsigned integers that outgrow 64 bits: conversion from whole
 * doubles, then adding, multiplying, subtracting and dividing. Wide values are compared as decimal
 * text, which a helper obtains by lending the number a buffer for its digits.
 */
#include "numfmt/wide_unsigned.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Copies the digits into a string of its own, because the buffer lent to the number ends with this
// call.
std::string Digits(const numfmt::WideUnsigned& value) {
  std::array<char, numfmt::WideUnsigned::kMaxDigits> buffer;
  return std::string(value.Digits(buffer));
}

// Whole doubles on both sides of 2^64, where the conversion changes from a
// plain cast to a shift, up to the largest double; expected digits from exact
// integer arithmetic.
TEST(WideUnsignedTest, HoldsEveryWholeDoubleExactly) {
  struct Case {
    double value;
    std::string digits;
  };
  // 18446744073709549568 is 2^64 - 2048, the largest double below 2^64, so it and the next row sit
  // on either side of the boundary.
  const Case cases[] = {
      {0, "0"},
      {9007199254740994.0, "9007199254740994"},
      {9223372036854775808.0, "9223372036854775808"},
      {18446744073709549568.0, "18446744073709549568"},
      {18446744073709551616.0, "18446744073709551616"},
      {1267650600228229401496703205376.0, "1267650600228229401496703205376"},
      {std::numeric_limits<double>::max(),
       "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045895"
       "35143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423045832"
       "36903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"},
  };
  for (const Case& c : cases) EXPECT_EQ(Digits(numfmt::WideUnsigned::FromWholeDouble(c.value)), c.digits) << c.digits;
}

// Carries, borrows and remainders across the 32-bit limbs.
TEST(WideUnsignedTest, CarriesAndBorrowsAcrossLimbs) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  numfmt::WideUnsigned sum(kMax);
  // Doubling 2^64 - 1 gives 2^65 - 2, which needs a carry into a third limb.
  sum.Add(kMax);
  EXPECT_EQ(Digits(sum), "36893488147419103230");

  numfmt::WideUnsigned product(kMax);
  product.Multiply(4294967295u);
  EXPECT_EQ(Digits(product), "79228162495817593515539431425");

  numfmt::WideUnsigned difference = numfmt::WideUnsigned::FromWholeDouble(18446744073709551616.0);
  // 2^64 has only zeros in its two low limbs, so taking away 1 must borrow through both of them.
  difference.Subtract(1);
  EXPECT_EQ(Digits(difference), "18446744073709551615");
  difference.Subtract(kMax);
  EXPECT_EQ(Digits(difference), "0");

  numfmt::WideUnsigned quotient = numfmt::WideUnsigned::FromWholeDouble(1267650600228229401496703205376.0);
  // Remainder must leave the value intact, since the division that follows starts from the same
  // 2^100; DivideBy replaces the value with the quotient and returns what is left over.
  EXPECT_EQ(quotient.Remainder(146097), 36556u);
  EXPECT_EQ(quotient.DivideBy(146097), 36556u);
  EXPECT_EQ(Digits(quotient), "8676773651945141936499060");
  EXPECT_FALSE(quotient.IsOdd());
  quotient.Add(1);
  EXPECT_TRUE(quotient.IsOdd());
}

}  // namespace
