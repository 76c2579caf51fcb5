// Tile weights: the scene-dynamic regions, the centre weighting adapted to the statistics window,
// and the brightness estimate that decides context switches.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using namespace q6isp;

namespace {

/// Region labels: 0 outside, 1-8 the surrounding regions, 9 the inner ring, 10 the centre.
constexpr uint8_t kRegionMap[16][16] = {
    {0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0},
    {0, 0, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 0, 0},
    {0, 0, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 0, 0},
    {0, 0, 2, 2, 2, 2, 9, 9, 9, 9, 4, 4, 4, 4, 0, 0},
    {0, 0, 2, 2, 2, 2, 9, 9, 9, 9, 4, 4, 4, 4, 0, 0},
    {1, 1, 1, 1, 9, 9, 10, 10, 10, 10, 9, 9, 5, 5, 5, 5},
    {1, 1, 1, 1, 9, 9, 10, 10, 10, 10, 9, 9, 5, 5, 5, 5},
    {1, 1, 1, 1, 9, 9, 10, 10, 10, 10, 9, 9, 5, 5, 5, 5},
    {1, 1, 1, 1, 9, 9, 10, 10, 10, 10, 9, 9, 5, 5, 5, 5},
    {0, 0, 8, 8, 8, 8, 9, 9, 9, 9, 6, 6, 6, 6, 0, 0},
    {0, 0, 8, 8, 8, 8, 9, 9, 9, 9, 6, 6, 6, 6, 0, 0},
    {0, 0, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 0, 0},
    {0, 0, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 0, 0},
    {0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0},
};
// Counts label 0 too, so the label itself is the index into the sums, counts and weights.
constexpr uint32_t kLabels = 11;
constexpr uint32_t kInnerRing = 9;
constexpr uint32_t kCentre = 10;

/// The highlight curve of the context-switch estimate: x, then y in 8.8.
constexpr uint32_t kCurveX[14] = {0,   318, 359, 386, 416, 448, 493,
                                  622, 659, 688, 713, 741, 773, 802};
// From 1.0 up to about 4.99. The x values must rise strictly, as HighlightGain divides by their
// differences.
constexpr uint32_t kCurveY[14] = {256,  257,  261,  268,  285,  324,  433,
                                  1020, 1148, 1210, 1244, 1263, 1273, 1278};

int32_t SignedQuotient(int32_t a, int32_t b) { return base::DivideOrZero(a, b); }

// Interpolates linearly between two points of the curve. For x 432 between 416 and 448 it gives
// 285 + 39 * 16 / 32 = 304.
uint32_t HighlightGain(uint32_t x) {
  if (x == 0) return 256;
  // Also bounds the search below, which has no end test of its own.
  if (x >= kCurveX[13]) return kCurveY[13];
  uint32_t i = 1;
  while (kCurveX[i] < x) ++i;
  return kCurveY[i - 1] +
         (kCurveY[i] - kCurveY[i - 1]) * (x - kCurveX[i - 1]) / (kCurveX[i] - kCurveX[i - 1]);
}

/// Eight weights falling off from the centre for a window `r` times the reference.
void CentreProfile(float ratio, float profile[8]) {
  // Each weight is the area of a bell curve over one tile's width. A larger ratio makes the curve
  // fall off faster.
  const double width = 8.9f;
  float sum = 0;
  for (int k = 1; k <= 8; ++k) {
    profile[k - 1] =
        static_cast<float>(std::erf(k * ratio / width) - std::erf((k - 1) * ratio / width));
    sum += profile[k - 1];
  }
  // Scaled to a fixed sum, so the window ratio moves weight between tiles without changing the
  // total.
  for (int k = 0; k < 8; ++k) profile[k] = profile[k] * 63.94788f / sum;
}

}  // namespace

// Compares the eight outer regions with the centre, gives each a weight by its class and spreads
// these over the tiles. Returns a mask with bit k - 1 set for each bright region k; the weights
// and means are left in members.
uint32_t CAEAFE::SceneAE() {
  const sCAESceneDynamicMeteringParams& p = sceneDynamicParams;
  int64_t sum[kLabels] = {};
  int32_t count[kLabels] = {};
  int64_t total = 0;
  // The region map has 16 by 16 entries, so tiles beyond it count only in the mean of the whole
  // frame.
  const uint32_t rows = std::min<uint32_t>(numTilesY, 16);
  const uint32_t columns = std::min<uint32_t>(numTilesX, 16);
  for (uint32_t r = 0; r < numTilesY; ++r) {
    for (uint32_t c = 0; c < numTilesX; ++c) total += tileBrightness[r][c];
  }
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      sum[kRegionMap[r][c]] += tileBrightness[r][c];
      ++count[kRegionMap[r][c]];
    }
  }
  const auto mean = [&](uint32_t label) {
    return static_cast<int32_t>(base::DivideOrZero(sum[label], int64_t{count[label]}));
  };
  // Ring and centre are pooled by tile count, so the ring, having more tiles, weighs more.
  const int32_t centre = static_cast<int32_t>(base::DivideOrZero(
      sum[kInnerRing] + sum[kCentre], int64_t{count[kInnerRing] + count[kCentre]}));
  // With a centre of 100 and both divisors 4, regions above 125 are bright and those below 75 are
  // dark.
  const int32_t bright = std::min(centre + SignedQuotient(centre, p.brightDivisor), 255);
  const int32_t dark = std::max(centre - SignedQuotient(centre, p.darkDivisor), 0);
  int32_t weight[kLabels] = {};
  uint32_t mask = 0;
  int32_t darkRegions = 0;
  for (uint32_t k = 1; k <= 8; ++k) {
    const int32_t m = mean(k);
    if (m > bright) {
      mask |= 1u << (k - 1);
      // For a mean below 255 the factor is 1 / d. A bright limit of 125 makes d 6 and the floor of
      // 0.5 applies; from 128 on d is 1 and the full base weight counts.
      const float a = m < 255 ? 1.0f : static_cast<float>(256 - m);
      const float d = 2 * bright >= 256 ? 1.0f : static_cast<float>(256 - 2 * bright);
      weight[k] = base::SaturateCast<int32_t>(std::max(0.5f, a / d) *
                                              static_cast<float>(p.brightWeightBase));
    } else if (m < dark) {
      // The darker the region, the more it weighs: a base of 40 and a mean of 30 give 25.
      weight[k] = std::max(static_cast<int32_t>(p.darkBase) - m / 2, 0);
      ++darkRegions;
    } else {
      weight[k] = static_cast<int32_t>(p.normalWeight);
    }
  }
  // Each dark region takes a step from the centre, but the centre does not fall below a normal
  // region.
  const int32_t centreWeight = std::max(static_cast<int32_t>(p.centreBaseWeight) -
                                            static_cast<int32_t>(p.darkCentreStep) * darkRegions,
                                        static_cast<int32_t>(p.normalWeight));
  // The inner ring never goes below zero, whatever the host's reduction.
  weight[kInnerRing] = std::max(centreWeight - static_cast<int32_t>(p.innerRingReduction), 0);
  weight[kCentre] = centreWeight;
  // Covers the whole array, so no weight of an earlier, larger tile grid remains. Label 0 keeps
  // weight 0.
  for (uint32_t r = 0; r < kAEMaxTileRows; ++r) {
    for (uint32_t c = 0; c < kAEMaxTileColumns; ++c) {
      sceneDynamicWeights[r][c] =
          r < rows && c < columns ? static_cast<uint32_t>(weight[kRegionMap[r][c]]) : 0;
    }
  }
  // The centre mean already holds the ring, so the two enter once, with the centre's weight.
  int64_t weighted = int64_t{centreWeight} * centre;
  int64_t weights = centreWeight;
  for (uint32_t k = 1; k <= 8; ++k) {
    weighted += int64_t{weight[k]} * mean(k);
    weights += weight[k];
  }
  sceneDynamicResults.frameMean =
      static_cast<uint32_t>(base::DivideOrZero(total, int64_t{numTilesX * numTilesY}));
  sceneDynamicResults.centreMean = static_cast<uint32_t>(centre);
  sceneDynamicResults.weightedRegionMean =
      static_cast<uint32_t>(base::DivideOrZero(weighted, weights));
  sceneDynamicResults.brightWeightBase = p.brightWeightBase;
  return mask;
}

// Builds the centre weights for a statistics window larger than the reference. centerWeightFDAE is
// always rewritten; tileWeights follows only while tileWeightsSet is 0, so weights set from
// outside survive.
void CAEAFE::AdjustTileWeightingMatrix(uint32_t size1, uint32_t size2, uint32_t reference1,
                                       uint32_t reference2) {
  const auto ratio = [](uint32_t size, uint32_t reference) {
    if (reference == 0) return 1.0f;
    // A window smaller than the reference is treated as equal to it, and one more than four times
    // as large as four times.
    return std::clamp(static_cast<float>(size) / static_cast<float>(reference), 1.0f, 4.0f);
  };
  const float r1 = ratio(size1, reference1);
  const float r2 = ratio(size2, reference2);
  // The exact comparison works because the clamp returns 1.0 itself.
  if (r1 == 1.0f && r2 == 1.0f) {
    for (uint32_t r = 0; r < 16; ++r) {
      for (uint32_t c = 0; c < 16; ++c) {
        centerWeightFDAE[r][c] = ae_engine::DefaultCentreWeight(r, c);
        if (tileWeightsSet == 0) tileWeights[r][c] = centerWeightFDAE[r][c];
      }
    }
    return;
  }
  float x[8];
  float y[8];
  CentreProfile(r1, x);
  CentreProfile(r2, y);
  for (uint32_t i = 0; i < 8; ++i) {
    for (uint32_t j = 0; j < 8; ++j) {
      // Half computed profile and half fixed table, so even a large ratio cannot remove the
      // table's share. The last 0.5 rounds to the nearest integer.
      const float cell = 0.5f * x[i] * y[j] + 0.5f * ae_engine::kCentreQuadrant[i][j] + 0.5f;
      const auto weight = base::SaturateCast<uint16_t>(cell);
      // One quadrant is mirrored into all four: i 0 gives rows 7 and 8, i 7 gives rows 0 and 15.
      for (const uint32_t row : {7 - i, 8 + i}) {
        for (const uint32_t column : {7 - j, 8 + j}) {
          centerWeightFDAE[row][column] = weight;
          if (tileWeightsSet == 0) tileWeights[row][column] = weight;
        }
      }
    }
  }
}

// Predicts how bright the present scene would be in configuration 1 at the maximum EIT, given that
// the measurement was taken at eit.
uint32_t CAEAFE::EstimateBrightnessForCS(uint64_t eit) {
  const uint32_t c = activeConfiguration < kEITConfigurations ? activeConfiguration : 0;
  const sEITParams& active = eitParams[c];
  const sEITParams& binned = eitParams[1];
  const auto word = [](const sEITParams& record) {
    return uint32_t{record.binningGain} | uint32_t{record.binningGainHigh} << 16;
  };
  // An 8.8 factor. In configuration 1 both quotients in front are 1 and only the EIT ratio
  // remains; EnterBinnedConfiguration passes maxEIT itself, which makes that ratio 256.
  const uint64_t f = uint64_t{base::DivideOrZero(binned.maxHighAGC, active.maxHighAGC)} *
                     base::DivideOrZero(word(active), word(binned)) *
                     base::DivideOrZero(maxEIT << 8, eit);
  uint64_t estimate = 0;
  if (meteringMode == 2 && floatingWindowStatistics != nullptr) {
    estimate = uint64_t{meteredBrightness} * f >> 8;
  } else {
    uint64_t sum = 0;
    for (uint32_t r = 0; r < std::min<uint32_t>(numTilesY, 16); ++r) {
      for (uint32_t col = 0; col < std::min<uint32_t>(numTilesX, 16); ++col) {
        // A weight of 64 counts as 1.0, which the shift by 6 below takes out again.
        const uint64_t v = (uint64_t{tileBrightness[r][col]} * f >> 8) * centerWeightFDAE[r][col];
        // The cut to 16 bits is for the curve lookup only; the sum uses the full value.
        const uint32_t x = static_cast<uint32_t>((v >> 6) & 0xFFFF);
        sum += HighlightGain(x) * (v >> 6) >> 8;
      }
    }
    // Divides by the 256 tiles of the full grid, whatever number of tiles was added.
    estimate = sum >> 8;
  }
  contextSwitch.brightnessEstimate = static_cast<uint32_t>(estimate);
  return contextSwitch.brightnessEstimate;
}
