// Unsigned integers wider than 64 bits, for the day counts, years and elapsed
// times of date serials beyond what int64_t holds.
//
// Takes whole numbers from a uint64_t or from a double that holds a whole
// number; gives back exact sums, differences, products and quotients with
// small operands, and the decimal digits. Holds every whole double (all are
// below 2^1024) times the 86400 seconds of a day (below 2^17), plus small
// terms: enough for any serial a cell can hold and any count it gives. Never
// allocates; a result beyond that range is outside its contract.
#pragma once

#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/decimal.h"

namespace numfmt {

class WideUnsigned {
 public:
  // 1088 bits: the largest double times 86400, with room to spare.
  static constexpr std::size_t kLimbs = 34;
  // Decimal digits of the largest value: 2^1088 is below 10^328.
  static constexpr std::size_t kMaxDigits = 328;

  constexpr WideUnsigned() = default;
  explicit constexpr WideUnsigned(uint64_t value) {
    limbs_[0] = static_cast<uint32_t>(value);
    limbs_[1] = static_cast<uint32_t>(value >> 32);
    used_ = limbs_[1] != 0 ? 2 : limbs_[0] != 0 ? 1 : 0;
  }

  // `value` exactly: finite, 0 or more and a whole number.
  static WideUnsigned FromWholeDouble(double value) {
    assert(std::isfinite(value) && value >= 0 && std::floor(value) == value);
    constexpr double kTwoTo64 = 18'446'744'073'709'551'616.0;
    if (value < kTwoTo64) return WideUnsigned(static_cast<uint64_t>(value));
    // value = mantissa * 2^exponent with 0.5 <= mantissa < 1: its 53
    // significant bits as the top of a uint64_t, then shifted into place.
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    WideUnsigned result(static_cast<uint64_t>(std::ldexp(mantissa, 64)));
    result.ShiftLeft(static_cast<std::size_t>(exponent - 64));
    return result;
  }

  void Add(uint64_t addend) {
    uint64_t carry = addend;
    for (std::size_t i = 0; carry != 0; ++i) {
      assert(i < kLimbs);
      const uint64_t sum = static_cast<uint64_t>(limbs_[i]) + static_cast<uint32_t>(carry);
      limbs_[i] = static_cast<uint32_t>(sum);
      carry = (carry >> 32) + (sum >> 32);
      if (i >= used_) used_ = i + 1;
    }
    Trim();
  }

  // Requires the value to be at least `subtrahend`.
  void Subtract(uint64_t subtrahend) {
    uint64_t borrow = subtrahend;
    for (std::size_t i = 0; borrow != 0; ++i) {
      assert(i < used_);
      const uint64_t take = static_cast<uint32_t>(borrow);
      borrow >>= 32;
      if (limbs_[i] < take) ++borrow;
      limbs_[i] = static_cast<uint32_t>(limbs_[i] - take);
    }
    Trim();
  }

  void Multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (std::size_t i = 0; i < used_; ++i) {
      const uint64_t product = static_cast<uint64_t>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) {
      assert(used_ < kLimbs);
      limbs_[used_++] = static_cast<uint32_t>(carry);
    }
    Trim();
  }

  // Divides by `divisor` (not 0) and gives back the remainder.
  uint32_t DivideBy(uint32_t divisor) {
    uint64_t remainder = 0;
    for (std::size_t i = used_; i-- > 0;) {
      const uint64_t current = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    Trim();
    return static_cast<uint32_t>(remainder);
  }

  uint32_t Remainder(uint32_t divisor) const {
    WideUnsigned copy = *this;
    return copy.DivideBy(divisor);
  }

  bool IsOdd() const { return (limbs_[0] & 1) != 0; }

  // The decimal digits, without leading zeros ("0" for zero), written at the
  // end of `buffer`.
  std::string_view Digits(std::array<char, kMaxDigits>& buffer) const {
    constexpr uint32_t kChunk = 1'000'000'000;  // nine digits at a time
    WideUnsigned rest = *this;
    std::size_t start = buffer.size();
    do {
      uint32_t chunk = rest.DivideBy(kChunk);
      for (int i = 0; i < 9 && (chunk != 0 || rest.used_ != 0); ++i) {
        buffer[--start] = static_cast<char>('0' + chunk % 10);
        chunk /= 10;
      }
    } while (rest.used_ != 0);
    if (start == buffer.size()) buffer[--start] = '0';
    return std::string_view(buffer.data() + start, buffer.size() - start);
  }

 private:
  void ShiftLeft(std::size_t bits) {
    const std::size_t limbs = bits / 32;
    const unsigned shift = static_cast<unsigned>(bits % 32);
    assert(used_ + limbs + 1 <= kLimbs);
    for (std::size_t i = used_ + limbs + 1; i-- > 0;) {
      const uint64_t high = i >= limbs && i - limbs < used_ ? limbs_[i - limbs] : 0;
      const uint64_t low = i >= limbs + 1 && i - limbs - 1 < used_ ? limbs_[i - limbs - 1] : 0;
      limbs_[i] = static_cast<uint32_t>(((high << 32 | low) << shift) >> 32);
    }
    used_ += limbs + 1;
    Trim();
  }

  void Trim() {
    while (used_ > 0 && limbs_[used_ - 1] == 0) --used_;
  }

  std::array<uint32_t, kLimbs> limbs_{};
  std::size_t used_ = 0;  // limbs from used_ on are zero, and limb used_ - 1 is not
};

// Appends `value` in decimal to `out`, with zeros before it until the text is
// `width` characters long.
inline void AppendZeroPadded(std::string& out, const WideUnsigned& value, int width) {
  std::array<char, WideUnsigned::kMaxDigits> buffer;
  text::AppendZeroPadded(out, value.Digits(buffer), false, width);
}

}  // namespace numfmt
