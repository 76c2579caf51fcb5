// The band-ratio class of a 100 Hz window, on hand-made spectra and a model small enough to work
// its logistic outputs out on paper.
#include <cmath>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "zizov/motion/classifier/features/TZBandRatioExtractor.h"

namespace tz {
namespace {

using Bins = std::initializer_list<std::pair<size_t, float>>;

TZSpectrum Spectrum(Bins bins) {
  TZSpectrum s{};
  for (auto [k, v] : bins) s[k] = v;
  return s;
}

/// Bands 1-5 (w), 6-13 (A) and 14-40 (B); the sets differ so that a test can tell them apart.
TZBandRatioModel Model(float binary0, float class0, float class1) {
  TZBandRatioModel model{.low_band = {1, 5},
                         .middle_band = {6, 13},
                         .high_band = {14, 40},
                         .total_limit = 1.9f,
                         .latch_limit = 2.35f,
                         .sets = {}};
  for (TZBandRatioCoefficients& set : model.sets)
    set = {.binary = {binary0, 0, 0, 0},
           .binary_threshold = 0.6f,
           .multi = {{{class0, 0, 0, 0}, {class1, 0, 0, 0}}},
           .class_threshold = {0.5f, 0.5f}};
  return model;
}

struct Window {
  TZSpectrum sum, x, y;
  float gx = 0, gy = 0, gz = 0;  ///< The 100 Hz axes' mean, g.
};

TZBandRatioResult Classify(TZBandRatioExtractor& extractor, const Window& w) {
  TZSampleBuffer buffer;
  buffer.rate_hz = 100;
  buffer.push(w.gx, w.gy, w.gz);
  const TZSpectrum zero{};
  extractor.compute(buffer, {w.x, w.y, zero, w.sum});
  return extractor.result();
}

// Bins count as bin / 64: 64 in a bin is one unit of energy.
const TZSpectrum kLow = Spectrum({{3, 64}});                // t = 1, w = 100.
const TZSpectrum kAboveBands = Spectrum({{60, 64}});        // t = 1, w = A = B = 0.
const TZSpectrum kLoudLow = Spectrum({{3, 64}, {8, 64}});   // t = 2: second set.
const TZSpectrum kLatching = Spectrum({{3, 96}, {8, 96}});  // t = 3: latches the next window.

TEST(BandRatio, ProbabilitiesFollowTheBandsOfEachSet) {
  // First set: w and B (bins 3 and 20) share t = 1 equally; C = x / y of the low band = 3.
  TZBandRatioModel model = Model(0, 0, 0);
  model.sets[0].binary = {0, 0.01f, 0.02f, 0.5f};
  model.sets[0].multi[0] = {0.1f, 0.01f, 0, 0};
  model.sets[1].binary = {-1, 0.02f, 0.01f, 0.25f};
  TZBandRatioExtractor extractor(model);
  const Window first{
      .sum = Spectrum({{3, 32}, {20, 32}}), .x = Spectrum({{3, 24}}), .y = Spectrum({{3, 8}})};
  TZBandRatioResult r = Classify(extractor, first);
  EXPECT_NEAR(r.binary, 1 / (1 + std::exp(-3.0)), 1e-6);  // 0.5 + 1.0 + 1.5.
  const double o0 = std::exp(0.6), o1 = 1;
  EXPECT_NEAR(r.probabilities[0], o0 / (1 + o0 + o1), 1e-6);
  EXPECT_NEAR(r.probabilities[1], o1 / (1 + o0 + o1), 1e-6);
  EXPECT_NEAR(r.probabilities[2], 1 - (o0 + o1) / (1 + o0 + o1), 1e-6);
  EXPECT_EQ(r.kind, 2u);

  // Second set (t = 2): w and A (bins 3 and 8) at 50 each; C = x / y of the middle band = 2.
  const Window second{.sum = Spectrum({{3, 64}, {8, 64}}),
                      .x = Spectrum({{3, 1}, {8, 10}}),
                      .y = Spectrum({{3, 9}, {8, 5}})};
  r = Classify(extractor, second);
  EXPECT_NEAR(r.binary, 1 / (1 + std::exp(-(-1 + 1.0 + 0.5 + 0.5))), 1e-6);
}

TEST(BandRatio, ClassFollowsTheDecisionOrder) {
  struct Case {
    const char* what;
    TZBandRatioModel model;
    Window window;
    uint32_t kind;
  };
  const Case cases[] = {
      {"quiet bands win over the binary model", Model(5, 0, 0), {.sum = kAboveBands}, 3},
      {"binary model above its threshold", Model(2, 3, 0), {.sum = kLow}, 2},
      {"class 0 probable enough", Model(-5, 2, 0), {.sum = kLow}, 0},
      {"class 1 probable enough", Model(-5, 0, 2), {.sum = kLow}, 1},
      {"class 1 leads below its threshold", Model(-5, 0, 0.5f), {.sum = kLow}, 3},
      {"the rest leads", Model(-5, -3, -3), {.sum = kLow}, 3},
      {"second set, device lying", Model(-5, -3, -3), {.sum = kLoudLow, .gz = -1}, 0},
      {"second set, y axis weak", Model(-5, -3, -3), {.sum = kLoudLow, .gy = 0.7f}, 0},
      {"second set, upright", Model(-5, -3, -3), {.sum = kLoudLow, .gy = -0.95f, .gz = 0.3f}, 3},
      {"second set, upright but tilted",
       Model(-5, -3, -3),
       {.sum = kLoudLow, .gx = 0.5f, .gy = 0.9f, .gz = 0.4f},
       0},
  };
  for (const Case& c : cases) {
    TZBandRatioExtractor extractor(c.model);
    EXPECT_EQ(Classify(extractor, c.window).kind, c.kind) << c.what;
  }
}

TEST(BandRatio, VeryLoudWindowKeepsTheSecondSetForTheNext) {
  // A window of no class: the first set calls it 3, the second 0 (the device lies flat).
  const TZBandRatioModel model = Model(-5, -3, -3);
  TZBandRatioExtractor extractor(model);
  const Window quiet{.sum = kLow, .gz = -1};
  EXPECT_EQ(Classify(extractor, quiet).kind, 3u);
  EXPECT_EQ(Classify(extractor, {.sum = kLoudLow, .gz = -1}).kind, 0u);  // t = 2 does not latch.
  EXPECT_EQ(Classify(extractor, quiet).kind, 3u);
  EXPECT_EQ(Classify(extractor, {.sum = kLatching, .gz = -1}).kind, 0u);
  EXPECT_EQ(Classify(extractor, quiet).kind, 0u);
  EXPECT_EQ(Classify(extractor, quiet).kind, 3u);
}

}  // namespace
}  // namespace tz
