#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "traces.h"

namespace tz {
namespace {

using testing::Motion;
using testing::ReferenceSpectrum;
using Spectrum = std::array<double, 128>;
namespace f = window_feature;

Spectrum Hamming(const TZAxisRing& ring) {
  std::array<double, 256> s = testing::Samples(ring);
  auto w = [](int n) { return 0.54 - 0.46 * std::cos(2 * std::numbers::pi * n / 255); };
  for (int n = 0; n < 128; ++n) s[n] *= w(n), s[255 - n] *= w(n);
  s[128] *= w(128);
  return ReferenceSpectrum(s);
}

double Sum(const Spectrum& s, size_t first, size_t last) {
  double sum = 0;
  for (size_t k = first; k <= last; ++k) sum += s[k];
  return sum;
}

double Deviation(const std::vector<double>& v) {
  double mean = 0, squares = 0;
  for (double x : v) mean += x / v.size();
  for (double x : v) squares += (x - mean) * (x - mean) / v.size();
  return std::sqrt(squares);
}

/// Features 0 to 3, 5 and 12 from the Part's formulas, over the extractor's own 50 Hz input.
std::array<double, 25> Reference50(const TZSampleBuffer& b) {
  std::array<double, 25> out{};
  const Spectrum axes[3] = {Hamming(b.x), Hamming(b.y), Hamming(b.z)};
  double high[3], gait[3];
  for (int a = 0; a < 3; ++a) high[a] = Sum(axes[a], 36, 127), gait[a] = Sum(axes[a], 3, 25);
  const int dominant = static_cast<int>(std::max_element(high, high + 3) - high);
  const int weakest = static_cast<int>(std::min_element(high, high + 3) - high);
  out[0] = high[dominant];
  for (size_t k = 36; k <= 126; ++k) out[1] += axes[dominant][k] - axes[weakest][k];
  out[2] = *std::max_element(gait, gait + 3);
  std::vector<double> m, tilt, azimuth;
  for (size_t i = 0; i < b.size(); ++i) {
    const double x = b.x[i], y = b.y[i], z = b.z[i];
    m.push_back(std::sqrt(x * x + y * y + z * z) / 8);
    tilt.push_back(std::atan2(std::hypot(x, y), -z));
    azimuth.push_back(std::atan2(y, x));
  }
  double mean = 0;
  for (double v : m) mean += v / m.size();
  for (double v : m) out[3] += std::fabs(v - mean);
  Spectrum sum{};
  for (size_t k = 0; k < 128; ++k) sum[k] = axes[0][k] + axes[1][k] + axes[2][k];
  std::vector<double> bins(sum.begin() + 3, sum.end());
  double bin_mean = 0;
  for (double v : bins) bin_mean += v / bins.size();
  const double limit = bin_mean + Deviation(bins);
  double high_sum = 0;
  int count = 0;
  for (double v : bins)
    if (v > limit) high_sum += v, ++count;
  out[5] = high_sum / count / bin_mean;
  out[12] = (Deviation(tilt) + Deviation(azimuth)) * 180 / std::numbers::pi;
  return out;
}

class Traces : public ::testing::TestWithParam<Motion> {};

TEST_P(Traces, WindowFeaturesFollowTheirFormulas) {
  TZExtractorList list;
  TZClassifierFeatures features;
  features.start(list);
  // 768 samples: the last batch completes the second window.
  ASSERT_EQ(testing::Feed(features, testing::Trace(GetParam(), 7.685)), 2);
  ASSERT_TRUE(features.windowFeatures().ready());
  const auto& actual = features.windowFeatures().features();
  const std::array<double, 25> expected = Reference50(features.preprocessing().buffer50());
  for (size_t i : {f::kDominantEnergy, f::kDominantExcess, f::kGaitEnergy, f::kMagnitudeSpread,
                   f::kPeakiness, f::kAngularSpread})
    EXPECT_NEAR(actual[i], expected[i], 2e-3 * std::fabs(expected[i]) + 1e-6) << i;

  // The low-frequency peaks: strongest first, each above 0.3, the rest of the pairs empty.
  double taken = 0;
  for (size_t pair = 0; pair < f::kLowPeakPairs; ++pair) {
    const float prominence = actual[f::kLowPeaks + 2 * pair];
    const float amplitude = actual[f::kLowPeaks + 2 * pair + 1];
    if (prominence == 0) {
      EXPECT_EQ(amplitude, 0);
      continue;
    }
    EXPECT_GT(prominence, 0.3f);
    if (pair > 0) EXPECT_LE(amplitude, actual[f::kLowPeaks + 2 * pair - 1]);
    taken += amplitude;
  }
  EXPECT_NEAR(actual[f::kLowPeakSum], taken, 1e-4 * taken);

  // The low-band power: squares of the plain 100 Hz axis spectra.
  const TZSampleBuffer& raw = features.preprocessing().buffer100();
  double low = 0;
  for (const TZAxisRing* ring : {&raw.x, &raw.y, &raw.z}) {
    const Spectrum s = ReferenceSpectrum(testing::Samples(*ring));
    for (size_t k = 2; k <= 21; ++k) low += s[k] * s[k];
  }
  EXPECT_NEAR(features.lowBandPower().value(), low, 2e-3 * low);
}

INSTANTIATE_TEST_SUITE_P(Motions, Traces,
                         ::testing::Values(Motion::kRest, Motion::kShake, Motion::kGait));

TEST(Traces, RestIsQuietAndGaitHasItsCadence) {
  TZExtractorList list;
  TZClassifierFeatures rest, gait;
  rest.start(list);
  testing::Feed(rest, testing::Trace(Motion::kRest, 8));
  EXPECT_EQ(rest.bandRatio().result().kind, 3u);
  TZExtractorList other;
  gait.start(other);
  testing::Feed(gait, testing::Trace(Motion::kGait, 8));
  const TZPeakSet& peaks =
      gait.spectralPeaks().peaks(TZSpectralPeakExtractor::k50Hz, TZSpectralPeakExtractor::kSum);
  ASSERT_GE(peaks.count, 1u);
  EXPECT_NEAR(peaks.peaks[0].frequency, 2.0, 0.2);
  EXPECT_GT(gait.windowFeatures().features()[f::kGaitEnergy],
            100 * rest.windowFeatures().features()[f::kGaitEnergy]);
}

// The 100 Hz part on spectra built by hand. Base 1; raised runs at bins 20-24 and 60-70 (bins 65
// and 66 are a gap of under 1.5 Hz), and bin 127 alone.
TZSpectrum Banded(float scale) {
  TZSpectrum s;
  s.fill(scale);
  for (size_t k : {20, 21, 22, 23, 24, 60, 61, 62, 63, 64, 67, 68, 69, 70, 127}) s[k] = 10 * scale;
  return s;
}

const TZWindowFeatureExtractor::Features& Compute100(TZWindowFeatureExtractor& e,
                                                     const TZSpectrum& sum, uint64_t time_us) {
  static const TZSpectrum zero{};
  TZSampleBuffer buffer;
  buffer.rate_hz = 100;
  buffer.newest_time_us = time_us;
  e.compute(buffer, {zero, zero, zero, sum});
  return e.features();
}

TEST(WindowFeatures, BandsAreTheWidestRaisedRuns) {
  TZWindowFeatureExtractor e;
  const auto& out = Compute100(e, Banded(1), 5'000'000);
  constexpr float kBin = 0.390625f;
  // A = bins 60 to 70, its level the mean of bins 60 to 69 of the doubled spectrum.
  EXPECT_FLOAT_EQ(out[f::kLevelA], 2 * (5 * 10 + 2 * 1 + 3 * 10) / 10.0f);
  EXPECT_FLOAT_EQ(out[f::kWidthA], 10 * kBin);
  EXPECT_FLOAT_EQ(out[f::kCentreA], 65 * kBin);
  EXPECT_FLOAT_EQ(out[f::kLevelB], 2 * 10.0f);
  EXPECT_FLOAT_EQ(out[f::kWidthB], 4 * kBin);
  EXPECT_FLOAT_EQ(out[f::kCentreB], 22 * kBin);
}

TEST(WindowFeatures, SumsThePreviousSpectrumOnlyWhileItIsRecent) {
  TZWindowFeatureExtractor e;
  const float level = (5 * 10 + 2 * 1 + 3 * 10) / 10.0f;
  const struct {
    float scale;
    uint64_t time_us;
    float expected;
  } steps[] = {
      {1, 5'000'000, 2 * level},               // First: doubled.
      {3, 7'560'000, 3 * level + level},       // 2.56 s on: this one and the previous.
      {3, 17'800'000, 3 * level + 3 * level},  // 10.24 s on: too old, doubled.
  };
  for (const auto& step : steps)
    EXPECT_FLOAT_EQ(Compute100(e, Banded(step.scale), step.time_us)[f::kLevelA], step.expected)
        << step.time_us;
}

TEST(WindowFeatures, RatesHighPeaksAgainstTheirBandOrItsNeighbours) {
  // A falling base with no maxima of its own; a long raised band at bins 40-47 peaking at 44 and
  // a short one at 80-82 peaking at 81: the only two peaks.
  TZSpectrum s;
  for (size_t k = 0; k < kSpectrumBins; ++k) s[k] = 1 - 0.001f * static_cast<float>(k);
  const float long_band[] = {30, 40, 50, 60, 100, 55, 45, 35};
  const float short_band[] = {40, 50, 45};
  std::copy(std::begin(long_band), std::end(long_band), s.begin() + 40);
  std::copy(std::begin(short_band), std::end(short_band), s.begin() + 80);
  TZWindowFeatureExtractor e;
  const auto& out = Compute100(e, s, 1'000'000);  // The first: the spectrum doubled.
  auto level = [&](size_t first, size_t end) {
    double sum = 0;
    for (size_t k = first; k < end; ++k) sum += 2.0 * s[k];
    return sum / static_cast<double>(end - first);
  };
  EXPECT_FLOAT_EQ(out[f::kHighPeakSum], 200 + 100);
  // The long band's peak against the band's own level stays under 0.6 and is not counted.
  ASSERT_LT((200 - level(40, 47)) / 200, 0.6);
  // The short band's against the gap before it (bins 48 to 80) and the first four bins of the
  // gap after it.
  const double reference = (level(83, 87) + level(48, 80)) / 2;
  EXPECT_NEAR(out[f::kHighProminence], (100 - reference) / 100, 1e-5);
}

TEST(WindowFeatures, FlatSpectrumHasNoBands) {
  TZWindowFeatureExtractor e;
  TZSpectrum flat;
  flat.fill(1);
  const auto& out = Compute100(e, flat, 1);
  for (size_t i = f::kCentreA; i <= f::kWidthB; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_EQ(out[f::kHighProminence], 0);
}

}  // namespace
}  // namespace tz
