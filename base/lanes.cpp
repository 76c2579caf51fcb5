// The architecture's reciprocal square-root estimate, computed as its definition gives it.
#include "base/lanes.h"

namespace base::lanes::portable {
namespace {

/// An estimate of 2^9 / sqrt(a / 512) for a in [128, 512), itself in [256, 512).
uint32_t EstimateOfScaled(uint32_t a) {
  // Below 256 the operand lies in [0.25, 0.5) in steps of 1/512, else in [0.5, 1) in steps of
  // 1/256; both are taken to the middle of their step.
  a = a < 256 ? a * 2 + 1 : ((a >> 1) << 1) * 2 + 2;
  // The largest b with a × (b + 1)² below 2^28.
  uint32_t b = 512;
  while (uint64_t{a} * (b + 1) * (b + 1) < (uint64_t{1} << 28)) ++b;
  return (b + 1) / 2;
}

}  // namespace

float RecipSqrtEstimate(float x) {
  constexpr uint32_t kSign = 0x8000'0000;
  const auto bits = std::bit_cast<uint32_t>(x);
  if (x != x) return std::numeric_limits<float>::quiet_NaN();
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
  const uint32_t estimate = EstimateOfScaled(scaled);
  return std::bit_cast<float>(((result_exponent & 0xFF) << 23) | ((estimate & 0xFF) << 15));
}

}  // namespace base::lanes::portable
