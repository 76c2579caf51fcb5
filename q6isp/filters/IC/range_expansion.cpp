// The range-expansion curve, in single precision as the curves of the frame record are.
#include "q6isp/filters/IC/range_expansion.h"

#include <algorithm>
#include <cstdint>

#include "base/arithmetic.h"

namespace {
// Walks the levels in equal integer steps and clamps at both ends, so each entry stays within 0 to
// 65,535.
constexpr unsigned int kFullScale = 65536;
constexpr unsigned int kSaturated = 65535;
}  // namespace

unsigned int* GenerateRangeExpansionCurve(unsigned int* curve, unsigned int points,
                                          unsigned int offset, float factor) {
  const unsigned int step = points > 1 ? kFullScale / (points - 1) : 0;
  int64_t x = 0;
  for (unsigned int i = 0; i < points; ++i, x += step) {
    // Signed, so levels below the offset clamp to 0 instead of wrapping. With 257 points, offset
    // 1,024 and factor 2, entry 5 is 512.
    const int64_t above = std::max<int64_t>(x - int64_t{offset}, 0);
    const float scaled = static_cast<float>(above) * factor;
    *curve++ = std::min(base::SaturateCast<unsigned int>(scaled), kSaturated);
  }
  return curve;
}
