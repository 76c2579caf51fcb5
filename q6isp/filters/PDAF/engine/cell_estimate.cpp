// The cell defocus estimate from a reduced phase histogram, and the channel gain mismatch of a
// cell's phase sums.
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"

namespace PDAF::PixelEngine {

namespace {

/// How much of a bin lies on the negative side of the phase axis.
constexpr float kSideFactor[kBins] = {1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0.125f, 0, 0, 0, 0};
/// The weight of a bin by its distance from the axis' centre.
constexpr uint32_t kBinFactor[kBins] = {4, 4, 3, 2, 1, 1, 1, 1, 1, 1, 2, 3, 4, 4};

/// The histogram's lean, -1 to 1: positive when more weight lies on the positive side.
float SideRatio(const ReducedCell& cell) {
  float negative = 0, positive = 0;
  for (uint32_t k = 0; k < kBins; ++k) {
    negative += kSideFactor[k] * static_cast<float>(cell.binWeight[k]);
    positive += (1 - kSideFactor[k]) * static_cast<float>(cell.binWeight[k]);
  }
  if (negative <= positive) return 1 - negative / (positive != 0 ? positive : 1);
  return positive / (negative != 0 ? negative : 1) - 1;
}

float BlendLambda(float side, float blendGain) {
  const float lean = std::fabs(side);
  const float t = lean <= 0.2f ? 0 : lean >= 0.6f ? 1 : (lean - 0.2f) / 0.40000004f;
  return side >= 0 ? (1 + t * blendGain) / 2 : (1 - t * blendGain) / 2;
}

struct Sums {
  uint32_t u = 0;
  uint32_t du = 0;  ///< Signed, wrapping in 32 bits.
  uint32_t w = 0;
  uint32_t dw = 0;
  uint32_t weight = 0;
};

Sums WeightedSums(const ReducedCell& cell, float lambda) {
  Sums sums;
  for (uint32_t k = 1; k <= 12; ++k) {
    const float root = std::sqrt(static_cast<float>(cell.binWeight[k]) / 1024.0f);
    const float u = std::fmin(root, 1.0f) *
                    (static_cast<float>(cell.binStrength[k]) * static_cast<float>(kBinFactor[k]));
    const float w = u * ((1 - lambda) * kSideFactor[k] + lambda * (1 - kSideFactor[k]));
    const uint32_t uInt = base::SaturateCast<uint32_t>(u);
    const uint32_t wInt = base::SaturateCast<uint32_t>(w);
    const uint32_t defocus = static_cast<uint32_t>(cell.binDefocus[k]);
    sums.u += uInt;
    sums.du += defocus * uInt;
    sums.w += wInt;
    sums.dw += defocus * wInt;
    sums.weight += cell.binWeight[k];
  }
  return sums;
}

/// (sum × 16) / total, signed; a zero total leaves the sum as it is.
int32_t Mean(uint32_t sum, uint32_t total) {
  const int32_t scaled = static_cast<int32_t>(sum * 16);
  if (total == 0) return static_cast<int32_t>(sum);
  return base::DivideOrZero(scaled, static_cast<int32_t>(total));
}

}  // namespace

void estimateCellDefocus(const ReducedCell& cell, CellResult& result, float blendGain) {
  const float lambda = BlendLambda(SideRatio(cell), blendGain);
  const Sums sums = WeightedSums(cell, lambda);
  const int32_t m1 = Mean(sums.du, sums.u);
  const int32_t m2 = Mean(sums.dw, sums.w);

  result.flag = cell.textured;
  if (sums.u == 0) {
    result.weight = 0, result.support = 0, result.value = 0;
    return;
  }
  result.weight = (sums.weight + 8) >> 4;
  result.support = sums.u;
  result.value = m1;
  if (sums.w == 0) return;
  const int32_t a = m2 < 0 ? -m2 : m2;
  if (a >= 320) {
    result.value = m2;
  } else if (a >= 161) {
    const int32_t beta = (a * 1024 - 163840) / 160;
    result.value = static_cast<int32_t>((int64_t{beta} * m2 + int64_t{1024 - beta} * m1) >> 10);
  }
}

float maxChannelGainMismatch(uint32_t patternKind, const ChannelSums& sums) {
  static constexpr uint8_t kPhasesByKind[5] = {0b0011, 0b1111, 0b0001, 0b1111, 0b1010};
  const uint8_t phases = patternKind < 5 ? kPhasesByKind[patternKind] : 0;
  float worst = -1;
  for (uint32_t phase = 0; phase < kChannels; ++phase) {
    if ((phases & (1u << phase)) == 0) continue;
    if (sums.sumA[phase] == 0 || sums.sumB[phase] == 0 || sums.count[phase] < 65) continue;
    const float ratio = static_cast<float>(sums.sumA[phase]) / static_cast<float>(sums.sumB[phase]);
    worst = std::fmax(worst, std::fabs(ratio - 1));
  }
  return worst;
}

}  // namespace PDAF::PixelEngine
