// Focus-curve analysis: smoothing and flipping, percentiles, a gradient, a peak-quality measure,
// the parabolic and Gaussian peak interpolators, and the three early-out tests of a running scan.
// The peak interpolators take parallel arrays of scores and positions in any order.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"

namespace {

/// The peak and its nearest neighbours by position: the largest score (the larger position on
/// ties), the nearest position above it and the nearest below (the first found on ties).
struct Neighbours {
  int peak = -1;
  int right = -1;
  int left = -1;
};

/// Whether every position lies above the one before it, as in a scan in rising order.
bool Rising(const uint16_t* positions, int n) {
  bool rising = true;
  for (int i = 1; i < n; ++i) rising &= positions[i] > positions[i - 1];
  return rising;
}

template <typename Score>
Neighbours FindNeighbours(const Score* scores, const uint16_t* positions, int n) {
  Neighbours result{0, -1, -1};
  Score best = scores[0];
  if (Rising(positions, n)) {
    // The usual scan: a later entry lies at a larger position, so it wins a tie, and the
    // neighbours are the adjacent entries.
    for (int i = 1; i < n; ++i) {
      if (scores[i] >= best) {
        best = scores[i];
        result.peak = i;
      }
    }
    result.left = result.peak - 1;
    result.right = result.peak + 1 < n ? result.peak + 1 : -1;
    return result;
  }
  uint32_t bestPosition = positions[0];
  for (int i = 1; i < n; ++i) {
    const Score s = scores[i];
    if (s > best || (s == best && positions[i] > bestPosition)) {
      best = s;
      bestPosition = positions[i];
      result.peak = i;
    }
  }
  // The nearest positions on either side; the first found on ties.
  int32_t right = 0x10000;
  int32_t left = -1;
  for (int i = 0; i < n; ++i) {
    const int32_t x = positions[i];
    if (x > int32_t(bestPosition) && x < right) {
      right = x;
      result.right = i;
    }
    if (x < int32_t(bestPosition) && x > left) {
      left = x;
      result.left = i;
    }
  }
  return result;
}

/// The Gaussian fit through three (position, score) points: the vertex of the parabola on the
/// scores' logarithms, or 0 when it is not a number (no downward opening, a zero score, one
/// position).
template <typename Score>
int GaussVertex(const Score* scores, const uint16_t* positions, int n) {
  if (n == 0) return 0;
  const Neighbours k = FindNeighbours(scores, positions, n);
  const float p = positions[k.peak];
  const double sp = static_cast<double>(scores[k.peak]);
  float xl, xr;
  double sl, sr;
  if (k.left < 0 && k.right < 0) return 0;
  if (k.right >= 0) {
    xr = positions[k.right];
    sr = static_cast<double>(scores[k.right]);
  }
  if (k.left >= 0) {
    xl = positions[k.left];
    sl = static_cast<double>(scores[k.left]);
  }
  if (k.right < 0) {  // Mirror the left neighbour.
    xr = p + std::fabs(p - xl);
    sr = sl;
  }
  if (k.left < 0) {  // Mirror the right neighbour.
    xl = p - std::fabs(xr - p);
    sl = sr;
  }
  if (sp == 0.0 || sl == 0.0 || sr == 0.0) return 0;
  const float x1 = p, x2 = xl, x3 = xr;
  const float l1 = std::log(static_cast<float>(sp));
  const float l2 = std::log(static_cast<float>(sl));
  const float l3 = std::log(static_cast<float>(sr));
  const float d = (x1 - x2) * (x2 - x3) * (x1 - x3);
  const float a = (x3 * l2 + x1 * l3 + x2 * l1 - x1 * l2 - x3 * l1 - x2 * l3) / d;
  const float b =
      -(x3 * x3 * l2 + x1 * x1 * l3 + x2 * x2 * l1 - x1 * x1 * l2 - x3 * x3 * l1 - x2 * x2 * l3) /
      d;
  const float sigma = std::sqrt(-1.0f / (2.0f * a));
  const float mean = std::round(sigma * sigma * b);
  if (!std::isfinite(mean)) return 0;
  return base::SaturateCast<int>(mean);
}

template <typename Value>
double Percentile(const Value* values, uint64_t n, uint16_t percent) {
  if (n == 0) return -1.0;
  if (n == 1) return static_cast<double>(values[0]);
  if (n == 2) {
    return percent <= 50 ? (static_cast<double>(values[0]) + static_cast<double>(values[1])) / 2
                         : static_cast<double>(values[0]);
  }
  // Tables of n + 2 entries; ranks in float for integer values, in double otherwise.
  using Rank = std::conditional_t<std::is_floating_point_v<Value>, double, float>;
  constexpr size_t kMaxValues = 256;
  const uint64_t m = std::min<uint64_t>(n, kMaxValues);
  Value v[kMaxValues + 2];
  Rank r[kMaxValues + 2];
  v[0] = values[0];
  r[0] = 100;
  for (uint64_t i = 1; i <= m; ++i) {
    v[i] = values[i - 1];
    r[i] = (static_cast<Rank>(m - i + 1) - static_cast<Rank>(0.5)) * 100 / static_cast<Rank>(m);
  }
  v[m + 1] = values[m - 1];
  r[m + 1] = 0;
  int i1 = -1, firstBelow = -1;
  for (uint64_t i = 0; i < m; ++i) {
    if (i1 < 0 && r[i] <= percent) i1 = static_cast<int>(i);
    if (firstBelow < 0 && r[i] < percent) firstBelow = static_cast<int>(i);
  }
  const int i2 = firstBelow < 0 ? -1 : firstBelow - 1;
  if (i1 < 0 && i2 < 0) return -1.0;
  if (i1 == i2 || i2 < 0) return static_cast<double>(v[i1]);
  if (i1 < 0) return static_cast<double>(v[i2]);
  // Sorted from largest to smallest, so v[i2] >= v[i1].
  const Rank rise = static_cast<Rank>(v[i2] - v[i1]);
  return static_cast<Rank>(v[i1]) + (static_cast<Rank>(percent) - r[i1]) * rise / (r[i2] - r[i1]);
}

template <typename Value>
double Quality(const Value* curve, int16_t n) {
  if (n < 2) return 0.0;
  // The maximum (the first on ties) and the smallest value up to it, in one pass.
  int k = 0;
  Value peak = curve[0];
  Value lowest = curve[0];
  Value left = curve[0];
  for (int i = 1; i < n; ++i) {
    const Value v = curve[i];
    lowest = std::min(lowest, v);
    if (v > peak) {
      peak = v;
      k = i;
      left = lowest;
    }
  }
  if (peak == 0 || k == 0 || k == n - 1) return 0.0;
  const Value right = *std::min_element(curve + k, curve + n);
  const double m = static_cast<double>(peak);
  return (static_cast<double>(peak - left) * 100 / m) *
         (static_cast<double>(peak - right) * 100 / m);
}

}  // namespace

void CAFAFE::focusCurveSmooth(uint64_t* curve, int16_t n) {
  // In double, truncated. Below 2^52 each, the double sum is exact: the halved integer sum.
  constexpr uint64_t kExact = uint64_t{1} << 52;
  uint64_t previous = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t old = curve[i];
    if (old < kExact && previous < kExact) {
      curve[i] = (old + previous) >> 1;
    } else {
      curve[i] = base::SaturateCast<uint64_t>(0.5 * static_cast<double>(old) +
                                              0.5 * static_cast<double>(previous));
    }
    previous = old;
  }
}

void CAFAFE::focusCurveSmoothDBL(double* curve, int16_t n) {
  double previous = 0.0;
  for (int i = 0; i < n; ++i) {
    const double old = curve[i];
    curve[i] = 0.5 * old + 0.5 * previous;
    previous = old;
  }
}

void CAFAFE::blurCurveFlipDBL(double* curve, int16_t n) {
  if (n < 1) return;
  for (int i = 0; i < n; ++i) curve[i] = -curve[i];
  const double lowest = *std::min_element(curve, curve + n);
  for (int i = 0; i < n; ++i) curve[i] -= lowest;
}

uint64_t CAFAFE::SmoothedQuality(const uint64_t* scores, size_t stride, int16_t n) {
  // focusCurveQualityCheck of focusCurveSmooth's result in one pass that writes nothing: the
  // maximum, the smallest value up to it and the smallest value from it on are kept as the
  // smoothed values go by. Below 2^52 both halves are exact in double: the halved integer sum.
  constexpr uint64_t kExact = uint64_t{1} << 52;
  const auto smoothed = [](uint64_t old, uint64_t previous) {
    if ((old | previous) < kExact) return (old + previous) >> 1;
    return base::SaturateCast<uint64_t>(0.5 * static_cast<double>(old) +
                                        0.5 * static_cast<double>(previous));
  };
  if (n < 2) return 0;
  uint64_t previous = scores[0];
  uint64_t peak = smoothed(previous, 0);
  uint64_t lowest = peak, left = peak, right = peak;
  int k = 0;
  for (int i = 1; i < n; ++i) {
    const uint64_t old = scores[static_cast<size_t>(i) * stride];
    const uint64_t v = smoothed(old, previous);
    previous = old;
    lowest = std::min(lowest, v);
    if (v > peak) {
      peak = v;
      k = i;
      left = lowest;
      right = v;
    } else {
      right = std::min(right, v);
    }
  }
  if (peak == 0 || k == 0 || k == n - 1) return 0;
  const double m = static_cast<double>(peak);
  const double quality =
      (static_cast<double>(peak - left) * 100 / m) * (static_cast<double>(peak - right) * 100 / m);
  return base::SaturateCast<uint64_t>(std::round(static_cast<float>(quality)));
}

float CAFAFE::computePercentile(const uint64_t* values, uint64_t n, uint16_t percent) {
  return static_cast<float>(Percentile(values, n, percent));
}

double CAFAFE::computePercentileDBL(const double* values, uint64_t n, uint16_t percent) {
  return Percentile(values, n, percent);
}

void CAFAFE::diff1d(const uint8_t* v, uint32_t n, float* out) {
  if (n < 2) return;
  out[0] = static_cast<float>(v[1] - v[0]);
  out[n - 1] = static_cast<float>(v[n - 1] - v[n - 2]);
  for (uint32_t i = 1; i + 1 < n; ++i) out[i] = static_cast<float>(v[i + 1] - v[i - 1]) * 0.5f;
}

uint64_t CAFAFE::focusCurveQualityCheck(const uint64_t* curve, int16_t n) {
  return base::SaturateCast<uint64_t>(std::round(static_cast<float>(Quality(curve, n))));
}

double CAFAFE::focusCurveQualityCheckDBL(const double* curve, int16_t n) {
  return Quality(curve, n);
}

uint16_t CAFAFE::PeakPredict(const uint64_t* scores, const uint16_t* positions, int n) {
  if (n <= 0) return 0;
  if (n == 1) return positions[0];
  const Neighbours k = FindNeighbours(scores, positions, n);
  const int64_t p = positions[k.peak];
  if (k.left < 0 || k.right < 0) return static_cast<uint16_t>(p);
  const int64_t dR = positions[k.right] - p;
  const int64_t dL = p - positions[k.left];
  const int64_t fallRight = static_cast<int64_t>(scores[k.peak] - scores[k.right]);
  const int64_t fallLeft = static_cast<int64_t>(scores[k.peak] - scores[k.left]);
  const int64_t a = base::WrappingMultiply(fallRight, dL);
  const int64_t b = base::WrappingAdd(a, base::WrappingMultiply(fallLeft, dR));
  const int64_t x = base::DivideOrZero(base::WrappingMultiply(a, dR + dL), b);
  // floor((dR - x + 1) / 2), rounding toward minus infinity.
  const int64_t numerator = dR - x + 1;
  const int64_t half = numerator >= 0 ? numerator / 2 : -((-numerator + 1) / 2);
  return static_cast<uint16_t>(p + half);
}

int CAFAFE::PeakPredictGauss(const uint64_t* scores, const uint16_t* positions, int n) {
  return GaussVertex(scores, positions, n);
}

int CAFAFE::PeakPredictGaussDBL(const double* scores, const uint16_t* positions, int n) {
  return GaussVertex(scores, positions, n);
}

bool CAFAFE::peakPredictEarlyOut() {
  const uint64_t s = score[curScanPositionIndex];
  if (s >= preMeasurement) {
    fallCount = 0;
    return false;
  }
  ++fallCount;
  return fallCount >= earlyOutParam[2] && s < earlyOutScoreLimit &&
         (earlyOutParam[1] != 0 || earlyOutAllowed != 0);
}

bool CAFAFE::peakPredictTensorEarlyOut(MatrixFocusDebug* debug, bool useSecondBank, bool) {
  bool fired[kAFFilterBanks] = {};
  for (size_t f = 0; f < kAFFilterBanks; ++f) {
    const uint64_t s = filterScore[f][curScanPositionIndex];
    if (s < filterPreMeasurement[f]) {
      ++filterFallCount[f];
      if (f == 2) ++fallCount;
      fired[f] = filterFallCount[f] >= earlyOutParam[2] && s < filterEarlyOutScoreLimit[f] &&
                 (earlyOutParam[1] != 0 || filterEarlyOutAllowed[f] != 0);
    } else {
      filterFallCount[f] = 0;
      if (f == 2) fallCount = 0;
    }
  }
  if (debug != nullptr) {
    for (size_t f = 0; f < kAFFilterBanks; ++f) {
      debug->bankEarlyOut[f] = fired[f];
      debug->bankFallCount[f] = filterFallCount[f];
      debug->earlyOutThreshold[f] = filterEarlyOutScoreLimit[f];
    }
  }
  return fired[2] || (fired[3] && useSecondBank);
}

bool CAFAFE::peakPredictTensorBlurMEarlyOut(MatrixFocusDebug*, bool, bool) {
  bool fired[2] = {};
  const size_t entry = static_cast<size_t>(curScanPositionIndex) * kAFBlurObjects + blurMObjectId;
  for (size_t j = 0; j < 2; ++j) {
    const double s = blurScoreBuffers[j] != nullptr ? blurScoreBuffers[j][entry] : 0.0;
    if (s < blurPreMeasurement[j]) {
      ++fallCount;
      ++blurFallCount[j];
      fired[j] = blurFallCount[j] >= earlyOutParam[2] && s < blurEarlyOutLimit[j] &&
                 (earlyOutParam[1] != 0 || blurEarlyOutAllowed[j] != 0);
    } else {
      fallCount = 0;
      blurFallCount[j] = 0;
    }
  }
  return fired[0] || fired[1];
}
