/*
 * Checks the on-body decision in its two stages: the extractor reduces a window to a tilt
 * variability and a band energy, and the model turns these into a probability, a smoothed state
 * and a flag. Parameters are set before a window is computed, because the activity code decides
 * whether z counts in the energy. The limits on the variability act as a switch: wide ones leave
 * the decision to the logistic formula, others force the probability to 0 or 1.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "traces.h"
#include "zizov/motion/classifier/features/TZOnBodyExtractor.h"
#include "zizov/motion/classifier/features/TZOnBodyModel.h"

namespace tz {
namespace {

/// A 100 Hz buffer whose x rocks slowly, and a summed spectrum of ones with a raised z.
struct Window {
  TZSampleBuffer buffer;
  // The sum is not added up from the axes. With 1 in each of its bins and 0.25 in z, taking z out
  // leaves 0.75, which tells the two cases apart.
  TZSpectrum sum, z, zero{};
  Window() {
    buffer.rate_hz = 100;
    // The sine runs through about four cycles, and the tilt's deviation over its mean comes to
    // about 0.2. The limits chosen in the tests are to be read against that value.
    for (int i = 0; i < 256; ++i) buffer.push(0.3f + 0.1f * std::sin(i / 10.0f), 0.2f, -0.9f);
    sum.fill(1);
    z.fill(0.25f);
  }
  TZAxisSpectra spectra() const { return {zero, zero, z, sum}; }
};

TZOnBodyParameters Parameters(uint8_t code, float lower, float upper, uint32_t length = 5) {
  TZOnBodyParameters p{};
  // In order, the factors of 1, b, e, e * b, b * b and e * e, where b is the tilt variability and
  // e the second band's energy, both times 100.
  const float beta[6] = {-1.0f, 0.02f, 0.001f, -1e-5f, 1e-4f, 2e-6f};
  for (int i = 0; i < 6; ++i) p.beta[i] = beta[i];
  p.lower_limit = lower;
  p.upper_limit = upper;
  p.second_limit = 0.5f;
  p.decision_threshold = 0.5f;
  p.variance_limit = 0.01f;
  p.ring_length = length;
  p.activity_code = code;
  return p;
}

TEST(OnBody, UndecidedWithoutParameters) {
  TZOnBodyExtractor extractor;
  TZOnBodyModel model;
  const TZOnBodyState state = model.step(extractor);
  EXPECT_EQ(state.state, TZOnBodyState::kUndecided);
  EXPECT_EQ(state.flag, 0u);
}

TEST(OnBody, ModelFollowsItsFormula) {
  const Window w;
  for (uint8_t code : {uint8_t{3}, TZOnBodyExtractor::kWithoutZ, uint8_t{8}}) {
    TZOnBodyExtractor extractor;
    TZOnBodyModel model;
    // Limits of 0 and 10 enclose the variability of about 0.2, so neither of them settles the
    // probability.
    model.setParameters(Parameters(code, 0, 10), extractor);
    extractor.compute(w.buffer, w.spectra());

    const TZOnBodyBands& bands = OnBodyBands();
    const double per_bin = code == TZOnBodyExtractor::kWithoutZ ? 0.75 : 1;
    const double e2 = per_bin * (bands.second.last - bands.second.first + 1) * 0.125;
    double mean = 0, squares = 0;
    for (int i = 0; i < 256; ++i) {
      const double x = 0.3 + 0.1 * std::sin(i / 10.0);
      mean += std::atan2(x, std::hypot(0.2, 0.9)) / 256;
    }
    for (int i = 0; i < 256; ++i) {
      const double x = 0.3 + 0.1 * std::sin(i / 10.0);
      squares += std::pow(std::atan2(x, std::hypot(0.2, 0.9)) - mean, 2) / 256;
    }
    const double b = std::sqrt(squares) / mean * 100, e = e2 * 100;
    EXPECT_NEAR(extractor.secondEnergy(), e2, 1e-4 * e2);
    EXPECT_NEAR(extractor.tiltVariability() * 100, b, 1e-3 * b);
    // Codes 3 and 19 are among those the model decides; with code 8 a second band energy above
    // its limit decides alone.
    double c = 1;
    if (code != 8) {
      const double s =
          std::exp(-1 + 0.02 * b + 0.001 * e - 1e-5 * e * b + 1e-4 * b * b + 2e-6 * e * e);
      c = s / (s + 1);
    }
    (void)model.step(extractor);
    EXPECT_NEAR(model.probability(), c, 1e-4) << int{code};
  }
}

/// One window with c = 1 (tilt variability above the upper limit) or c = 0 (below the lower).
TZOnBodyState Decide(TZOnBodyModel& model, TZOnBodyExtractor& extractor, bool on,
                     uint8_t majority = 0, uint32_t length = 3) {
  // The variability of about 0.2 lies above an upper limit of -1 and below a lower limit of 10, so
  // the same computed window gives either decision.
  TZOnBodyParameters p = on ? Parameters(3, -2, -1, length) : Parameters(3, 10, 11, length);
  p.majority = majority;
  // Setting parameters again with the same ring length keeps the decisions already stored;
  // otherwise the ring would not fill over three calls.
  model.setParameters(p, extractor);
  return model.step(extractor);
}

TEST(OnBody, SmoothsDecisionsOverTheRing) {
  const Window w;
  const struct {
    uint8_t majority;
    bool decisions[3];
    uint32_t state, flag;
  } cases[] = {
      {0, {true, false, true}, TZOnBodyState::kOnBody, 1},    // Two of three.
      {0, {true, false, false}, TZOnBodyState::kOffBody, 1},  // 1 - c = 1 > threshold.
      {1, {true, false, false}, TZOnBodyState::kOnBody, 0},   // Any one; the newest is 0.
      {1, {false, false, false}, TZOnBodyState::kOffBody, 1},
  };
  for (const auto& test : cases) {
    TZOnBodyExtractor extractor;
    TZOnBodyModel model;
    model.setParameters(Parameters(3, 0, 10, 3), extractor);
    extractor.compute(w.buffer, w.spectra());
    TZOnBodyState state;
    for (int n = 0; n < 3; ++n) {
      state = Decide(model, extractor, test.decisions[n], test.majority);
      if (n < 2) EXPECT_EQ(state.state, TZOnBodyState::kUndecided);
      // Until the ring is full the state stays undecided, but the flag already follows the newest
      // decision.
      if (n < 2) EXPECT_EQ(state.flag, test.decisions[n] ? 1u : 0u);
    }
    EXPECT_EQ(state.state, test.state) << int{test.majority};
    EXPECT_EQ(state.flag, test.flag) << int{test.majority};
  }
}

TEST(OnBody, RingLengthOutOfRangeKeepsThePrevious) {
  TZOnBodyExtractor extractor;
  TZOnBodyModel model;
  // One model takes the four lengths in turn: 3 must come first to be the value that 0 and 30
  // leave in place, and 29 is still accepted.
  for (auto [length, kept] : {std::pair{3u, 3u}, {0u, 3u}, {30u, 3u}, {29u, 29u}}) {
    model.setParameters(Parameters(3, 0, 10, length), extractor);
    EXPECT_EQ(model.ringLength(), kept) << length;
  }
}

TEST(OnBody, MovingTiltMeansOffBody) {
  TZOnBodyExtractor extractor;
  TZOnBodyModel model;
  // A ring of one decides at every window, and these limits hold c at 1, so an off-body result can
  // come only from the variance check.
  TZOnBodyParameters p = Parameters(3, -2, -1, 1);
  p.variance_check = 1;
  model.setParameters(p, extractor);
  Window w;
  extractor.compute(w.buffer, w.spectra());
  EXPECT_EQ(model.step(extractor).state, TZOnBodyState::kOnBody);
  // The tilt's variance over windows counts from three windows on.
  for (int i = 0; i < 256; ++i) w.buffer.push(0.9f, 0.1f, -0.3f);  // Tilted far over.
  extractor.compute(w.buffer, w.spectra());
  // The tilts so far, about 0.31 and 1.23 rad, already have a variance near 0.21, far above the
  // limit of 0.01. It is the number of windows that still holds the check back.
  EXPECT_EQ(model.step(extractor).state, TZOnBodyState::kOnBody);
  for (int i = 0; i < 256; ++i) w.buffer.push(-0.5f, 0.1f, -0.8f);
  extractor.compute(w.buffer, w.spectra());
  const TZOnBodyState state = model.step(extractor);
  EXPECT_EQ(state.state, TZOnBodyState::kOffBody);
  // With c at 1 the flag of an ordinary off-body decision, 1 - c against the threshold, would be
  // 0; the variance check raises it by itself.
  EXPECT_EQ(state.flag, 1u);
}

}  // namespace
}  // namespace tz
