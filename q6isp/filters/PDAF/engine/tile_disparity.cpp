// The disparity of one correlation record: the normalised cross-correlation of every shift, its
// peak refined by a parabola through the peak and its neighbours, and the peak-shape tests that
// reject an ambiguous or flat curve.
#include <cmath>

#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"

namespace PDAF::PixelEngine {

namespace {

/// The correlation of one shift's sums; 0 where either side's variance is negative.
float Correlation(float n, const CorrelationRecord::Group& g) {
  const float varianceL = n * g.sumL2 - g.sumL * g.sumL;
  const float varianceR = n * g.sumR2 - g.sumR * g.sumR;
  if (varianceL < 0 || varianceR < 0) return 0;
  const float numerator = n * g.sumLR - g.sumL * g.sumR;
  double deviations =
      std::sqrt(static_cast<double>(varianceL)) * std::sqrt(static_cast<double>(varianceR));
  if (deviations == 0) deviations = 1;
  return static_cast<float>(numerator / deviations);
}

struct Curve {
  float q[kCorrelationGroups];
  int32_t last;    ///< S: the highest group index used.
  int32_t centre;  ///< The group of shift 0.
};

/// A second peak that stands almost as high as the first.
bool Ambiguous(const Curve& curve, int32_t peak, float value, const float limits[4]) {
  if (peak == 0 || peak == curve.centre || peak == curve.last) return false;
  const int32_t from = peak < curve.centre ? curve.centre + 1 : 1;
  const int32_t to = peak < curve.centre ? curve.last - 1 : curve.centre - 1;
  float second = -1;
  for (int32_t g = from; g <= to; ++g) {
    const float q = curve.q[g];
    if (q > second && curve.q[g - 1] < q + limits[0] && curve.q[g + 1] < q + limits[0]) second = q;
  }
  return value - second < limits[1];
}

/// A peak no higher than its neighbours, within the limit.
bool FlatTop(const Curve& curve, int32_t peak, const float limits[4]) {
  if (peak < 2 || peak >= curve.last - 1) return false;
  const float* q = curve.q;
  const float l = limits[2];
  return q[peak] < q[peak - 1] + l && q[peak] < q[peak + 1] + l &&
         (q[peak] < q[peak - 2] + l || q[peak] < q[peak + 2] + l);
}

/// The peak's position relative to the centre, refined by a parabola when it has two neighbours.
float PeakOffset(const Curve& curve, int32_t peak) {
  const float fallback = static_cast<float>(peak - curve.centre);
  if (peak == 0 || peak >= curve.last) return fallback;
  const float x0 = static_cast<float>(peak - 1), x1 = static_cast<float>(peak),
              x2 = static_cast<float>(peak + 1);
  const float y0 = curve.q[peak - 1], y1 = curve.q[peak], y2 = curve.q[peak + 1];
  const float numerator = x0 * x0 * (y2 - y1) + x2 * x2 * (y1 - y0) + x1 * x1 * (y0 - y2);
  const float denominator = 2 * (x0 * (y2 - y1) + x2 * (y1 - y0) + x1 * (y0 - y2));
  if (denominator == 0) return fallback;
  return numerator / denominator - static_cast<float>(curve.centre);
}

}  // namespace

void estimateTileDisparity(const Params& params, const CorrelationRecord& record, float& disparity,
                           float& confidence) {
  disparity = 0;
  confidence = 0;
  Curve curve{};
  const float n = static_cast<float>(record.sampleCount);
  for (uint32_t g = 0; g < kCorrelationGroups; ++g) curve.q[g] = Correlation(n, record.groups[g]);
  const int32_t span = params.shiftMax - params.shiftMin;
  curve.last = span < static_cast<int32_t>(kCorrelationGroups) ? span : kCorrelationGroups - 1;
  curve.centre = (span + 1) / 2;

  float peakValue = -1, lowest = 1;
  int32_t peak = curve.centre;
  for (int32_t g = 0; g <= curve.last; ++g) {
    if (curve.q[g] > peakValue) peakValue = curve.q[g], peak = g;
    if (curve.q[g] < lowest) lowest = curve.q[g];
  }
  if (params.curveTest != 0) {
    if (FlatTop(curve, peak, params.curveLimits)) return;
    if (Ambiguous(curve, peak, peakValue, params.curveLimits)) return;
  }
  if (peakValue - lowest < params.curveLimits[3]) return;
  confidence = std::fmin(std::fmax(peakValue, 0.0f), 1.0f);
  disparity = -2 * PeakOffset(curve, peak);
}

}  // namespace PDAF::PixelEngine
