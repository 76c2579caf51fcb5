// The edge map: the magnitude of the three detail bands at each position. Lanes of whole groups of
// eight take the single-precision root as x times the vector unit's reciprocal-root estimate
// refined by one Newton-Raphson step (base/lanes.h gives the same bits on both ports); the
// remaining positions take the exact double-precision root. Either root is truncated, and a lane
// keeps the low 16 bits of it; a sum of squares that wrapped negative gives 0, as the processor's
// conversion of NaN does.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/arithmetic.h"
#include "base/lanes.h"
#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

namespace lanes = base::lanes;
using lanes::kLanes;

/// The squares of the three bands, summed in 32 bits that wrap.
lanes::I32x8 SumOfSquares(lanes::I16x8 h, lanes::I16x8 v, lanes::I16x8 d) {
  return lanes::Add(lanes::Add(lanes::MultiplyWide(h, h), lanes::MultiplyWide(v, v)),
                    lanes::MultiplyWide(d, d));
}

/// x times the refined reciprocal root of x, truncated.
lanes::I32x8 LaneRoots(lanes::I32x8 sumOfSquares) {
  const lanes::F32x8 x = lanes::ToFloat(sumOfSquares);
  const lanes::F32x8 estimate = lanes::RecipSqrtEstimate(x);
  const lanes::F32x8 refined =
      lanes::Multiply(estimate, lanes::RecipSqrtStep(lanes::Multiply(x, estimate), estimate));
  return lanes::TruncateToInt(lanes::Multiply(x, refined));
}

int32_t SumOfSquares(int16_t h, int16_t v, int16_t d) {
  return base::WrappingAdd(base::WrappingAdd<int32_t>(h * h, v * v), d * d);
}

}  // namespace

int16_t EstimatedRoot(int32_t sumOfSquares) {
  return static_cast<int16_t>(LaneRoots(lanes::I32x8::Splat(sumOfSquares))[0]);
}

void calcEmap(const int16_t* h, const int16_t* v, const int16_t* d, int width, int height,
              int16_t* emap, uint8_t log) {
  const size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
  const size_t inLanes = count / kLanes * kLanes;
  for (size_t i = 0; i < inLanes; i += kLanes) {
    const lanes::I32x8 roots = LaneRoots(SumOfSquares(
        lanes::I16x8::Load(h + i), lanes::I16x8::Load(v + i), lanes::I16x8::Load(d + i)));
    for (size_t lane = 0; lane < kLanes; ++lane) emap[i + lane] = static_cast<int16_t>(roots[lane]);
  }
  for (size_t i = inLanes; i < count; ++i) {
    const double root = std::sqrt(static_cast<double>(SumOfSquares(h[i], v[i], d[i])));
    emap[i] = static_cast<int16_t>(base::SaturateCast<int32_t>(root));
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
