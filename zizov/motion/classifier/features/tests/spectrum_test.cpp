#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "traces.h"
#include "zizov/motion/classifier/features/TZPeakFinder.h"
#include "zizov/motion/classifier/features/TZSpectralPeakExtractor.h"
#include "zizov/motion/classifier/features/TZSpectrum.h"

namespace tz {
namespace {

using testing::ReferenceSpectrum;

void ExpectSpectrum(const TZSpectrum& actual, const std::array<double, 128>& expected) {
  double peak = 0;
  for (double bin : expected) peak = std::max(peak, bin);
  EXPECT_EQ(actual[0], 0);
  for (size_t k = 1; k < 128; ++k) ASSERT_NEAR(actual[k], expected[k], 1e-5 * peak) << k;
}

TZAxisRing RandomRing(size_t count) {
  std::mt19937 random(count);
  std::uniform_real_distribution<float> value(-1.5f, 1.5f);
  TZAxisRing ring;
  for (size_t i = 0; i < count + 40; ++i) ring.push(value(random));  // Wraps when full.
  return ring;
}

TEST(Spectrum, IsAnEighthOfThePowerOfTheTransform) {
  for (size_t count : {256, 100}) {
    const TZAxisRing ring = RandomRing(count);
    alignas(16) std::array<float, 256> samples;
    RingSamples(ring, samples);
    TZSpectrum spectrum;
    PowerSpectrum(samples, spectrum);
    ExpectSpectrum(spectrum, ReferenceSpectrum(testing::Samples(ring)));
  }
}

TEST(Spectrum, HammingWindowWeighsTheMiddleSampleTwice) {
  const TZAxisRing ring = RandomRing(256);
  std::array<double, 256> weighted = testing::Samples(ring);
  auto w = [](int n) { return 0.54 - 0.46 * std::cos(2 * std::numbers::pi * n / 255); };
  for (int n = 0; n < 128; ++n) {
    weighted[n] *= w(n);
    weighted[255 - n] *= w(n);
  }
  weighted[128] *= w(128);
  TZSpectrum spectrum;
  HammingSpectrum(ring, spectrum);
  ExpectSpectrum(spectrum, ReferenceSpectrum(weighted));
}

/// Bins on a gently falling base, which has no maxima of its own.
TZSpectrum Spectrum(std::initializer_list<std::pair<size_t, float>> bins) {
  TZSpectrum s;
  for (size_t k = 0; k < s.size(); ++k) s[k] = 0.01f * (1 - k / 256.0f);
  for (auto [k, v] : bins) s[k] = v;
  return s;
}

TEST(PeakFinder, MeasuresProminenceAgainstTheFlanks) {
  // A peak of 10 at bin 20 with flanks 4 and 2, then flat at 0.01: at 100 Hz the step count is
  // one, so each flank is one bin wide and the prominence is (10 - (4 + 2) / 2) / 10.
  const TZSpectrum s = Spectrum({{19, 4}, {20, 10}, {21, 2}, {60, 3}});
  const TZPeakSet peaks = FindPeaks(s, 100, {0.4f, 50, 0.05f, 0});
  ASSERT_EQ(peaks.count, 2u);
  EXPECT_FLOAT_EQ(peaks.peaks[0].frequency, 20 * 100.0f / 256);
  EXPECT_FLOAT_EQ(peaks.peaks[0].value, 10);
  EXPECT_NEAR(peaks.peaks[0].prominence, 0.7, 1e-6);
  EXPECT_NEAR(peaks.peaks[1].prominence, (3 - 0.05) / 3, 1e-6);  // Flanks below the floor.
  EXPECT_EQ(peaks.peaks[2].value, 0);
}

TEST(PeakFinder, MergesCloseMaximaAndDropsWeakOnes) {
  // Bins 30 and 32 are 2 bins apart: the later replaces the earlier only when clearly higher.
  for (auto [second, kept] : {std::pair{5.0f, 32.0f}, std::pair{4.0f, 30.0f}}) {
    const TZSpectrum s = Spectrum({{30, 4}, {31, 1}, {32, second}});
    const TZPeakSet peaks = FindPeaks(s, 100, {0.4f, 50, 0.05f, 0.5f});
    ASSERT_EQ(peaks.count, 1u) << second;
    EXPECT_FLOAT_EQ(peaks.peaks[0].frequency, kept * 100 / 256);
  }
  const TZPeakSet none =
      FindPeaks(Spectrum({{30, 1}, {29, 0.9f}, {31, 0.9f}}), 100, {0.4f, 50, 0.05f, 0.5f});
  EXPECT_EQ(none.count, 0u);
}

TEST(PeakFinder, WalksNoFlankPastTheLastBin) {
  // A peak at bin 125 of a 50 Hz spectrum may walk five steps each way; the spectrum ends two
  // bins on. The left flank takes the rate's three steps; the right one stops at bin 126, the
  // last it can compare with bin 127 (reading on would trip _GLIBCXX_ASSERTIONS).
  TZSpectrum s = Spectrum({{121, 1}, {122, 2}, {123, 3}, {124, 4}, {125, 9}, {126, 8}, {127, 7}});
  const TZPeakSet peaks = FindPeaks(s, 50, {0.5f, 25, 0.1f, 0});
  ASSERT_EQ(peaks.count, 1u);
  EXPECT_NEAR(peaks.peaks[0].prominence, (9 - (2 + 8) / 2.0) / 9, 1e-6);
}

TEST(SpectralPeaks, EachRateKeepsItsOwnSetsAndFloors) {
  // A peak of 0.2 at bin 20 clears the axis floor 0.08 by 0.6 of its value, above the least
  // prominence 0.42, but the summed spectrum's floor 0.12 by only 0.4. Bin 124 lies above 12 Hz.
  const TZSpectrum peak = Spectrum({{20, 0.2f}, {124, 5}});
  const TZSpectrum base = Spectrum({});
  TZSpectralPeakExtractor e;
  using P = TZSpectralPeakExtractor;
  for (uint32_t rate : {25u, 50u}) {
    TZSampleBuffer buffer;
    buffer.rate_hz = rate;
    e.compute(buffer, {peak, base, base, peak});
  }
  for (auto [rate, hz] : {std::pair{P::k25Hz, 25.0f}, {P::k50Hz, 50.0f}}) {
    const TZPeakSet& x = e.peaks(rate, P::kX);
    ASSERT_EQ(x.count, 1u) << hz;
    EXPECT_FLOAT_EQ(x.peaks[0].frequency, 20 * hz / 256);
    EXPECT_NEAR(x.peaks[0].prominence, 0.6, 1e-6);
    EXPECT_EQ(e.peaks(rate, P::kY).count, 0u);
    EXPECT_EQ(e.peaks(rate, P::kSum).count, 0u);
  }
  EXPECT_EQ(e.peaks(P::k100Hz, P::kX).count, 0u);

  // The 50 Hz band amplitudes: a quarter of the root powers of bins 2 to 15 and 16 to 45.
  TZSpectrum squares;
  for (size_t k = 0; k < kSpectrumBins; ++k) squares[k] = static_cast<float>(k * k);
  TZSampleBuffer buffer;
  buffer.rate_hz = 50;
  e.compute(buffer, {base, base, base, squares});
  EXPECT_FLOAT_EQ(e.lowBandAmplitude(), 0.25f * (2 + 15) * 14 / 2);
  EXPECT_FLOAT_EQ(e.highBandAmplitude(), 0.25f * (16 + 45) * 30 / 2);
}

}  // namespace
}  // namespace tz
