// The photometer's readings turned into white-balance strengths: a weighted history of the last
// samples, their means and spreads, and the board's tuning curves.
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEPhotometerAssist.h"

#include <algorithm>
#include <cmath>

namespace q6isp {
namespace {
struct BoardKind {
  uint32_t kind;
  const sPhotometerTuningParams* tuning;
};

// Kinds 0 and 2 share the default tuning, but kind 0 turns detection off in
// updatePhotometerDetectionOutput.
BoardKind KindOf(uint32_t board) {
  if (board == 172 || board == 173 || board == 175)
    return {4, &photometerTuningParamsQuillonOrangeMask};
  if (board >= 194 && board <= 196) return {2, &photometerTuningParamsDefault};
  if (board == 174) return {1, &photometerTuningParamsBrastel};
  if (board >= 80 && board <= 83) return {3, &photometerTuningParamsQuillonY7x};
  return {0, &photometerTuningParamsDefault};
}

uint32_t Slot(uint32_t index, uint32_t back) {
  // Adding the ring size first keeps the unsigned difference from passing below zero: index 1, 3
  // back, is (1 + 8 - 3) % 8 = 6.
  return (index + kPhotometerSamples - back) % kPhotometerSamples;
}
}  // namespace

CAWBAFEPhotometerAssist::CAWBAFEPhotometerAssist(uint32_t boardId)
    : kind_(KindOf(boardId).kind),
      tuning_(KindOf(boardId).tuning),
      chromaFilterTuning_(photometerChromaFilterTuning) {}

// The value is held to the first and the last x, one after the other: a table whose last x lies
// below its first (one board's steadiness curve) then reads its last x.
float CAWBAFEPhotometerAssist::calculateWeightFromTuningTable(const sPhotometerTuningTable& curve,
                                                              float v) {
  // Two points are needed for a segment and the arrays hold four, so the count is forced into that
  // range.
  const uint32_t n = std::clamp<uint32_t>(curve.count, 2, 4);
  if (v < curve.x[0]) v = curve.x[0];
  if (v > curve.x[n - 1]) v = curve.x[n - 1];
  // Finds the first x above v, or else the last segment. For x = 0, 10, 20 and y = 1, 0.5, 0, v =
  // 15 stops at i = 2 with t = 0.5 and gives 0.25.
  uint32_t i = 1;
  while (i < n - 1 && !(curve.x[i] > v)) ++i;
  const float span = curve.x[i] - curve.x[i - 1];
  const float t = span == 0 ? 0 : (v - curve.x[i - 1]) / span;
  return curve.y[i - 1] + (curve.y[i] - curve.y[i - 1]) * t;
}

// Expects the new sample already stored at sampleIndex. It turns the ring into estimates and
// spreads, these into p, q and r, and finally advances the index.
void CAWBAFEPhotometerAssist::updatePhotometerDetectionOutput(sPhotometerAWBMetadata& rec) const {
  if (kind_ == 0) {
    rec.p = rec.q = rec.r = 0;
    return;
  }
  const sPhotometerTuningParams& T = *tuning_;
  const auto curve = [&](int k, float v) { return calculateWeightFromTuningTable(T.curve[k], v); };
  rec.sampleCount =
      static_cast<uint8_t>(std::min<uint32_t>(rec.sampleCount + 1, kPhotometerSamples));
  const uint32_t now = std::min<uint32_t>(rec.sampleIndex, kPhotometerSamples - 1);
  const uint32_t count = rec.sampleCount;
  float estA;
  float estB;
  float estBright;
  float estD;
  if (count == 1) {
    estA = rec.A[now];
    estB = rec.B[now];
    estBright = rec.brightness[now];
    estD = rec.D[now];
  } else if (count == 2) {
    const uint32_t old = Slot(now, 1);
    // The second sample replaces the first in A, brightness and D, so their spreads come out as
    // zero here; only B keeps both readings and averages them.
    rec.A[old] = rec.A[now];
    rec.brightness[old] = rec.brightness[now];
    rec.D[old] = rec.D[now];
    estA = rec.A[now];
    estBright = rec.brightness[now];
    estD = 0;
    estB = (rec.B[now] + rec.B[old]) / 2;
  } else {
    estA = estB = estBright = estD = 0;
    // historyWeight has three entries, so the loop may not go further back. The sums are not
    // divided by the weights, so their scale depends on the tuning.
    const uint32_t history = std::min<uint32_t>({T.historyLength, 3, count});
    for (uint32_t k = 0; k < history; ++k) {
      const uint32_t s = Slot(now, k);
      estA += T.historyWeight[k] * rec.A[s];
      estB += T.historyWeight[k] * rec.B[s];
      estBright += T.historyWeight[k] * rec.brightness[s];
      estD += T.historyWeight[k] * rec.D[s];
    }
  }
  // Covers up to eight stored samples, while the estimates use at most three. Values 2 and 4 give
  // mean 3 and deviation sqrt(10 - 9) = 1; the max guards sqrt against a negative rounding error.
  const auto stats = [&](auto value, float* mean, float* sd) {
    float sum = 0;
    float squares = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const float v = value(Slot(now, k));
      sum += v;
      squares += v * v;
    }
    *mean = sum / count;
    *sd = std::sqrt(std::max(0.0f, squares / count - *mean * *mean));
  };
  stats([&](uint32_t s) { return rec.B[s]; }, &rec.meanB, &rec.sdB);
  stats([&](uint32_t s) { return rec.A[s]; }, &rec.meanA, &rec.sdA);
  stats([&](uint32_t s) { return static_cast<float>(rec.brightness[s]); }, &rec.meanBrightness,
        &rec.sdBrightness);
  stats([&](uint32_t s) { return rec.D[s]; }, &rec.meanD, &rec.sdD);
  const bool first = !rec.detectionValid;
  // As a product, p drops to 0 as soon as one curve does. The very first sample is judged by B
  // alone.
  float p = curve(1, estA) * curve(2, estBright) * curve(0, estB) * curve(3, estD);
  if (first && count == 1) p = curve(0, estB);
  const float q = curve(6, estA) * curve(8, rec.sdBrightness) * curve(5, estB) * curve(7, rec.sdB) *
                  curve(4, estD);
  float r = 0;
  if (count >= 3) {
    const uint32_t a = now;
    const uint32_t b = Slot(now, 1);
    // Larger over smaller, so direction does not matter: 30 and 20 give 1.5 either way. The floors
    // keep tiny readings from producing huge ratios.
    const auto ratio = [](float x, float y, float floor) {
      x = std::max(x, floor);
      y = std::max(y, floor);
      return std::max(x, y) / std::min(x, y);
    };
    r = std::max(curve(9, ratio(rec.brightness[a], rec.brightness[b], T.brightnessFloor)),
                 curve(10, ratio(rec.B[a], rec.B[b], T.bFloor)));
  }
  if (first) {
    rec.p = p;
    rec.q = q;
    rec.detectionValid = 1;
  } else {
    // Averages with the stored result, which already includes the cuts below: after a p cut to 0,
    // a new 0.8 gives 0.4. r is not smoothed.
    rec.p = (p + rec.p) / 2;
    rec.q = (q + rec.q) / 2;
  }
  rec.r = r;
  if (rec.p < T.outputFloor[0]) rec.p = 0;
  if (rec.q < T.outputFloor[1]) rec.q = 0;
  if (rec.r < T.outputFloor[2]) rec.r = 0;
  if (kind_ == 1) {
    // For this kind p stays 0 until the history is full, then is scaled by the weighted E of the
    // same samples.
    if (count < T.historyLength) {
      rec.p = 0;
    } else {
      float e = 0;
      for (uint32_t k = 0; k < std::min<uint32_t>(T.historyLength, 3); ++k)
        e += T.historyWeight[k] * rec.E[Slot(now, k)];
      rec.p *= e;
    }
  }
  rec.estimateA = estA;
  rec.estimateB = estB;
  rec.estimateBrightness = estBright;
  rec.estimateD = estD;
  rec.newSample = 0;
  // Advanced last, since the slots above are counted back from `now`.
  rec.sampleIndex = static_cast<uint8_t>((now + 1) % kPhotometerSamples);
}

void CAWBAFEPhotometerAssist::calcTemproalFilterForChromaHist(
    const sPhotometerAWBMetadata& rec, const uint32_t* filtered, const uint32_t* fresh,
    const uint8_t* prior, uint32_t columns, uint32_t rows, float wpX, float /*wpY*/,
    float previousLux, float lux, float& factor) const {
  const sPhotometerTuningParams& T = *tuning_;
  const float w1 = calculateWeightFromTuningTable(chromaFilterTuning_[2], rec.q);
  const float a = std::max(previousLux, T.brightnessFloor);
  const float b = std::max(lux, T.brightnessFloor);
  const float luxRatio = std::max(a, b) / std::min(a, b);
  // The lux ratio passes through two curves: the one that also rates brightness steadiness for r,
  // then the filter's own.
  const float w2 = calculateWeightFromTuningTable(
      chromaFilterTuning_[3], calculateWeightFromTuningTable(T.curve[9], luxRatio));
  // Mean column of a histogram, weighted by the prior. 2 * c + 1 halved is the bin centre, so
  // counts in column 4 alone give 4.5. With no weight it falls back to wpX, which avoids a
  // division by zero.
  const auto centroid = [&](const uint32_t* h) {
    float weight = 0;
    float moment = 0;
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < columns; ++c) {
        const uint8_t p = prior[r * columns + c];
        if (p == 0) continue;
        const float w = static_cast<float>(h[r * columns + c]) * p;
        weight += w;
        moment += w * (2 * c + 1);
      }
    }
    return weight == 0 ? wpX : moment / 2 / weight;
  };
  const float cf = centroid(fresh);
  const float cs = centroid(filtered);
  // The direction of the shift picks the curve, so its argument is never negative; equal centroids
  // read the second curve at 0.
  const float w3 = cs > cf ? calculateWeightFromTuningTable(chromaFilterTuning_[0], cs - cf)
                           : calculateWeightFromTuningTable(chromaFilterTuning_[1], cf - cs);
  factor = std::min(T.chromaFilterCap, w1 * w2 * w3);
}

}  // namespace q6isp
