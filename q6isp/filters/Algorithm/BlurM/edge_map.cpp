// The edge map: the magnitude of the three detail bands at each position. Lanes of whole groups of
// eight take the single-precision root through the reciprocal-root estimate of the processor's
// vector unit and one Newton-Raphson step; both are written out here as the architecture defines
// them, so that the port without that unit gives the same map. The remaining positions take the
// exact double-precision root. Either root is truncated; a sum of squares that wrapped negative
// gives 0, as the processor's conversion of NaN does.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

constexpr size_t kLanes = 8;

/// The 9-bit estimate of 1/sqrt(a / 512) for a fixed-point operand a of 128 to 511 (0.25 to 1).
constexpr uint32_t RootEstimate(uint32_t a) {
  a = a < 256 ? a * 2 + 1 : ((a >> 1) << 1) * 2 + 2;
  constexpr uint64_t kLimit = uint64_t{1} << 28;
  // b: the largest b of at least 512 with a * b * b below 2^28.
  uint32_t low = 1;
  uint32_t high = 1u << 14;
  while (low < high) {
    const uint32_t middle = (low + high + 1) / 2;
    if (uint64_t{a} * middle * middle < kLimit) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const uint32_t b = low < 512 ? 512 : low;
  return (b + 1) / 2;
}

constexpr auto kRootEstimates = [] {
  std::array<uint16_t, 512> table{};
  for (uint32_t a = 128; a < 512; ++a) table[a] = static_cast<uint16_t>(RootEstimate(a));
  return table;
}();

/// The reciprocal square-root estimate of a single-precision operand.
float ReciprocalRootEstimate(float x) {
  if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
  if (x == 0.0F) return std::copysign(std::numeric_limits<float>::infinity(), x);
  if (std::signbit(x)) return std::numeric_limits<float>::quiet_NaN();
  if (std::isinf(x)) return 0.0F;
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  int exponent = static_cast<int>((bits >> 23) & 0xFF);
  uint64_t fraction = uint64_t{bits & 0x7FFFFF} << 29;  // As a 52-bit fraction.
  constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;
  if (exponent == 0) {  // Subnormal: normalise.
    while (((fraction >> 51) & 1) == 0) {
      fraction = (fraction << 1) & kFraction;
      --exponent;
    }
    fraction = (fraction << 1) & kFraction;
  }
  const uint32_t scaled = (exponent & 1) == 0 ? 0x100 | static_cast<uint32_t>(fraction >> 44)
                                              : 0x80 | static_cast<uint32_t>(fraction >> 45);
  const auto resultExponent = static_cast<uint32_t>((380 - exponent) / 2);
  const uint32_t estimate = kRootEstimates[scaled];
  return std::bit_cast<float>(((resultExponent & 0xFF) << 23) | ((estimate & 0xFF) << 15));
}

/// The Newton-Raphson factor (3 - a b) / 2 of the reciprocal root, rounded once.
float ReciprocalRootStep(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<float>::quiet_NaN();
  const bool infinite = std::isinf(a) || std::isinf(b);
  if (infinite && (a == 0.0F || b == 0.0F)) return 1.5F;
  if (infinite) {
    return std::signbit(a) != std::signbit(b) ? std::numeric_limits<float>::infinity()
                                              : -std::numeric_limits<float>::infinity();
  }
  return std::fma(-a, b, 3.0F) / 2.0F;
}

/// A root as the 16-bit sample that the conversion and narrowing of a lane leave.
template <std::floating_point Real>
int16_t Truncated(Real root) {
  return static_cast<int16_t>(base::SaturateCast<int32_t>(root));
}

int32_t SumOfSquares(int16_t h, int16_t v, int16_t d) {
  const int32_t hh = h * h;
  const int32_t vv = v * v;
  const int32_t dd = d * d;
  return base::WrappingAdd(base::WrappingAdd(hh, vv), dd);
}

}  // namespace

int16_t EstimatedRoot(int32_t sumOfSquares) {
  const auto x = static_cast<float>(sumOfSquares);
  const float estimate = ReciprocalRootEstimate(x);
  const float refined = estimate * ReciprocalRootStep(x * estimate, estimate);
  return Truncated(x * refined);
}

void calcEmap(const int16_t* h, const int16_t* v, const int16_t* d, int width, int height,
              int16_t* emap, uint8_t log) {
  const size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
  const size_t inLanes = count / kLanes * kLanes;
  for (size_t i = 0; i < inLanes; ++i) emap[i] = EstimatedRoot(SumOfSquares(h[i], v[i], d[i]));
  for (size_t i = inLanes; i < count; ++i) {
    emap[i] = Truncated(std::sqrt(static_cast<double>(SumOfSquares(h[i], v[i], d[i]))));
  }
  if (Printing(log)) {
    CLogger::Print("BlurM: calcEmap\n");
    CLogger::Print("BlurM: height=%d\n", height);
    CLogger::Print("BlurM: width=%d\n", width);
    CLogger::Print("BlurM: emap = [\n");
    print2dRoiDBL(emap, 0, 0, width, height, width);
    CLogger::Print("BlurM: ];\n");
  }
}

}  // namespace q6isp::BlurM
