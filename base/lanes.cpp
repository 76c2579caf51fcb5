// The architecture's reciprocal square-root estimate, computed as its definition gives it.
#include "base/lanes.h"

#include <algorithm>
#include <array>

namespace base::lanes::portable {
namespace {

/// The largest x with x × x <= n.
constexpr uint32_t SquareRootFloor(uint32_t n) {
  uint32_t low = 0, high = 1u << 16;
  while (high - low > 1) {
    const uint32_t mid = (low + high) / 2;
    (uint64_t{mid} * mid <= n ? low : high) = mid;
  }
  return low;
}

/// The estimate of 2^9 / sqrt(a / 512) for a in [128, 512), itself in [256, 512).
constexpr uint32_t EstimateOfScaled(uint32_t a) {
  // Below 256 the operand lies in [0.25, 0.5) in steps of 1/512, else in [0.5, 1) in steps of
  // 1/256; both are taken to the middle of their step.
  a = a < 256 ? a * 2 + 1 : ((a >> 1) << 1) * 2 + 2;
  // The smallest b from 512 on with a × (b + 1)² at least 2^28, then rounded to 9 bits.
  constexpr uint32_t kLimit = 1u << 28;
  const uint32_t b = std::max<uint32_t>(512, SquareRootFloor((kLimit - 1) / a));
  return (b + 1) / 2;
}

/// The estimates of every scaled operand, from 128 on: what the architecture's table holds.
constexpr auto kEstimates = [] {
  std::array<uint16_t, 384> table{};
  for (uint32_t a = 128; a < 512; ++a) table[a - 128] = static_cast<uint16_t>(EstimateOfScaled(a));
  return table;
}();

}  // namespace

float RecipSqrtEstimate(float x) {
  constexpr uint32_t kSign = 0x8000'0000;
  const auto bits = std::bit_cast<uint32_t>(x);
  constexpr uint32_t kQuiet = 0x0040'0000;
  if (x != x) return std::bit_cast<float>(bits | kQuiet);  // The operand itself, made quiet.
  if (x == 0) return std::bit_cast<float>((bits & kSign) | 0x7F80'0000);  // Infinity, same sign.
  if (x < 0) return std::numeric_limits<float>::quiet_NaN();
  if (std::isinf(x)) return 0.0f;

  // The fraction left-aligned in 52 bits, as for a double; a subnormal is normalised first.
  uint64_t fraction = uint64_t{bits & 0x7F'FFFF} << 29;
  int exponent = static_cast<int>(bits >> 23);
  if (exponent == 0) {
    while ((fraction & (uint64_t{1} << 51)) == 0) {
      fraction <<= 1;
      --exponent;
    }
    fraction = (fraction << 1) & ((uint64_t{1} << 52) - 1);
  }
  // An even exponent gives a scaled operand in [256, 512), an odd one in [128, 256).
  const uint32_t scaled = (exponent & 1) == 0 ? 256 + static_cast<uint32_t>(fraction >> 44)
                                              : 128 + static_cast<uint32_t>(fraction >> 45);
  const auto result_exponent = static_cast<uint32_t>((380 - exponent) / 2);
  const uint32_t estimate = kEstimates[scaled - 128];
  return std::bit_cast<float>(((result_exponent & 0xFF) << 23) | ((estimate & 0xFF) << 15));
}

}  // namespace base::lanes::portable
