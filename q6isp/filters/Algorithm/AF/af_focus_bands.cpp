// Acceptable focus bands per AF window, from the seven frames recorded after a scan.
#include "q6isp/filters/Algorithm/AF/af_focus_bands.h"

#include <cmath>
#include <iterator>

#include "base/arithmetic.h"

namespace af {

namespace {

// Turns seven-frame histories into low and high limits for each AF window taking part. SetBands
// walks the windows and derives the score band, the level band, on request the blur bands, and a
// vote weight, reading from and writing to the same FocusBands record. The histories and
// hintWindowCount must be filled beforehand; a count of zero leaves the record as it was.
struct Spread {
  double mean, spread;
};

/// The AF score's integer mean and spread, in wrapping 64-bit arithmetic.
void ScoreBand(FocusBands& b, size_t w) {
  const uint64_t* samples = b.hintScoreHist[w];
  uint64_t sum = 0;
  for (size_t i = 0; i < kHistoryFrames; ++i) sum = base::WrappingAdd(sum, samples[i]);
  const uint64_t mean = sum / kHistoryFrames;
  uint64_t squares = 0;
  for (size_t i = 0; i < kHistoryFrames; ++i) {
    // A sample below the mean wraps, yet its square comes out right: 3 against a mean of 5 gives
    // 2^64 - 2, whose square modulo 2^64 is 4.
    const uint64_t deviation = base::WrappingSubtract(samples[i], mean);
    squares = base::WrappingAdd(squares, base::WrappingMultiply(deviation, deviation));
  }
  const uint64_t variance = squares / (kHistoryFrames - 1);
  const uint64_t spread = base::SaturateCast<uint64_t>(std::sqrt(static_cast<double>(variance)));
  const uint64_t ratio = base::DivideOrZero(mean, spread);
  b.hintScoreMean[w] = mean;
  b.hintScoreStd[w] = spread;

  const float r = static_cast<float>(b.bandScoreRatio) / 100.0f;
  const float meanF = static_cast<float>(mean), spreadF = static_cast<float>(spread);
  // Subtracting r spreads is chosen only while that cannot take the edge below zero. With r = 3,
  // mean 1000 and spread 100 the ratio is 10 and low is 700; with spread 400 the ratio is 2, so
  // low becomes bandScoreLowFrac percent of the mean.
  const float low = r <= static_cast<float>(ratio)
                        ? meanF - r * spreadF
                        : static_cast<float>(b.bandScoreLowFrac) / 100.0f * meanF;
  const float high = static_cast<float>(b.bandScoreHighK) / 100.0f * spreadF + meanF;
  b.hintScoreLow[w] = base::SaturateCast<int64_t>(low);
  b.hintScoreHigh[w] = base::SaturateCast<int64_t>(high);
}

/// The level's band in single precision; a zero spread gives an infinite ratio, so low = mean.
void LevelBand(FocusBands& b, size_t w) {
  const float* samples = b.hintLevelHist[w];
  float sum = 0.0f;
  for (size_t i = 0; i < kHistoryFrames; ++i) sum += samples[i];
  const float mean = sum / static_cast<float>(kHistoryFrames);
  float squares = 0.0f;
  for (size_t i = 0; i < kHistoryFrames; ++i) squares += (samples[i] - mean) * (samples[i] - mean);
  const float spread = std::sqrt(squares / static_cast<float>(kHistoryFrames - 1));
  b.hintLevelMean[w] = mean;
  b.hintLevelStd[w] = spread;
  const float rb = b.bandLevelRatio / 100.0f;
  // If mean and spread are both zero the ratio is NaN, the comparison is false and the second
  // branch gives zero.
  b.hintLevelLow[w] =
      rb <= mean / spread ? mean - rb * spread : mean * (b.bandLevelLowFrac / 100.0f);
  b.hintLevelHigh[w] = mean + spread * (b.bandLevelHighK / 100.0f);
}

/// Mean and spread of one blur measurement, in double and rounded to single precision.
Spread MetricSpread(const double* samples) {
  double sum = 0.0;
  for (size_t i = 0; i < kHistoryFrames; ++i) sum += samples[i];
  const double mean = sum / static_cast<double>(kHistoryFrames);
  double squares = 0.0;
  for (size_t i = 0; i < kHistoryFrames; ++i) squares += (samples[i] - mean) * (samples[i] - mean);
  const double spread = std::sqrt(squares / static_cast<double>(kHistoryFrames - 1));
  return {static_cast<float>(mean), static_cast<float>(spread)};
}

void MetricBands(FocusBands& b, size_t w) {
  const Spread a = MetricSpread(b.hintMetricAHist[w]);
  b.hintMetricAMean[w] = a.mean;
  b.hintMetricAStd[w] = a.spread;
  // This low edge has no fallback, so a wide spread can push it below zero.
  b.hintMetricALow[w] = a.mean - b.bandMetricALowK * a.spread;
  b.hintMetricAHigh[w] = a.mean + b.bandMetricAHighK * a.spread;

  const auto sharpness = [&](const double* samples, double& mean, double& spread, double& low,
                             double& high) {
    const Spread s = MetricSpread(samples);
    mean = s.mean;
    spread = s.spread;
    low = s.mean - b.bandMetricBCLowK * s.spread;
    // With mean 10, spread 4 and a factor of 3, low would be -2; the fallback makes it a fraction
    // of the mean, 5 for a fraction of 0.5.
    if (low < 0.0) low = s.mean * b.bandMetricBCLowFrac;
    high = s.mean + b.bandMetricBCHighK * s.spread;
  };
  sharpness(b.hintMetricBHist[w], b.hintMetricBMean[w], b.hintMetricBStd[w], b.hintMetricBLow[w],
            b.hintMetricBHigh[w]);
  sharpness(b.hintMetricCHist[w], b.hintMetricCMean[w], b.hintMetricCStd[w], b.hintMetricCLow[w],
            b.hintMetricCHigh[w]);
}

void Weigh(FocusBands& b, size_t w) {
  // Sixteen windows always come with the full grid; a 16th centre-weighted row does not exist.
  const uint8_t weight =
      b.hintFullGrid != 0 || w >= std::size(kCentreWeights) ? 1 : kCentreWeights[w];
  // The same weight goes to the hint's vote and to both jitter tables, so the three stay in step.
  b.hintWinWeight[w] = weight;
  b.jitterWinWeightsA[w] = weight;
  b.jitterWinWeightsB[w] = weight;
}

void SetBands(FocusBands& bands, bool withMetrics) {
  // The clamp keeps w inside the per-window arrays when the stored count exceeds kWindows.
  const size_t count = bands.hintWindowCount < kWindows ? bands.hintWindowCount : kWindows;
  for (size_t w = 0; w < count; ++w) {
    ScoreBand(bands, w);
    LevelBand(bands, w);
    if (withMetrics) MetricBands(bands, w);
    Weigh(bands, w);
  }
}

}  // namespace

void SetAcceptableFocusBands(FocusBands& bands) { SetBands(bands, false); }

void SetAcceptableFocusBandsV3(FocusBands& bands) { SetBands(bands, true); }

}  // namespace af
