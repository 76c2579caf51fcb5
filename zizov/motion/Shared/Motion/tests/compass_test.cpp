// The compass calibration's parts against values worked out apart from them: the fit against the
// ellipsoid that generated its samples, the quality against the model's formulas evaluated by
// hand, and the decision's table walked row by row.
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "zizov/motion/Shared/Motion/compass/TZCalibrationHistory.h"
#include "zizov/motion/Shared/Motion/compass/TZCompassCalibrationMachine.h"
#include "zizov/motion/Shared/Motion/compass/TZCompassRecord.h"
#include "zizov/motion/Shared/Motion/compass/TZEllipsoidFit.h"

namespace tz {
namespace {

constexpr double kOffset[3] = {20, -15, 30};  ///< µT.

/// Samples on the ellipsoid (x - offset)' S' S (x - offset) = 1, S = `scale`, in random directions
/// or, for `planar`, in the x-y plane only.
std::vector<Vector3> EllipsoidSamples(const double scale[3][3], size_t count, bool planar) {
  std::mt19937 random(7);
  std::normal_distribution<double> normal;
  // The inverse of S, by cofactors, maps the unit sphere onto the ellipsoid.
  const auto& s = scale;
  const double det = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
                     s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
                     s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
  double inverse[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      inverse[i][j] = (s[a][c] * s[b][d] - s[a][d] * s[b][c]) / det;
    }
  }
  std::vector<Vector3> samples;
  for (size_t n = 0; n < count; ++n) {
    double u[3] = {normal(random), normal(random), planar ? 0.0 : normal(random)};
    const double norm = std::hypot(u[0], u[1], u[2]);
    Vector3 x{};
    for (int i = 0; i < 3; ++i) {
      double v = kOffset[i];
      for (int j = 0; j < 3; ++j) v += inverse[i][j] * u[j] / norm;
      x[i] = static_cast<float>(v);
    }
    samples.push_back(x);
  }
  return samples;
}

TEST(EllipsoidFit, RecoversTheEllipsoidThatMadeTheSamples) {
  const double scale[3][3] = {
      {1 / 45.0, 0.0004, -0.0002}, {0.0004, 1 / 50.0, 0.0003}, {-0.0002, 0.0003, 1 / 48.0}};
  const std::vector<Vector3> samples = EllipsoidSamples(scale, 2048, false);
  const std::optional<EllipsoidFit> fit = FitEllipsoid(samples, DefaultCalibration());
  ASSERT_TRUE(fit.has_value());
  EXPECT_LT(fit->iterations, 100u);
  EXPECT_LT(fit->residual, 1e-9f);
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(fit->matrix[3 * i + j], scale[i][j], 1e-6) << i << j;
  }
  // The centre maps to zero.
  for (size_t i = 0; i < 3; ++i) {
    double centre = fit->linear[i];
    for (size_t j = 0; j < 3; ++j) centre += fit->matrix[3 * i + j] * kOffset[j];
    EXPECT_NEAR(centre, 0.0, 1e-5) << i;
  }
  // Directions all round: nearly no mean direction.
  EXPECT_GT(fit->spread, 0.9f);
}

TEST(EllipsoidFit, SamplesInOnePlaneCannotFixTheThirdAxis) {
  const double scale[3][3] = {{1 / 48.0, 0, 0}, {0, 1 / 48.0, 0}, {0, 0, 1 / 48.0}};
  EXPECT_FALSE(FitEllipsoid(EllipsoidSamples(scale, 512, true), DefaultCalibration()).has_value());
  EXPECT_FALSE(FitEllipsoid(EllipsoidSamples(scale, 8, false), DefaultCalibration()).has_value());
}

CalibrationRecord Fitted(float rms, float coverage, float spread, float residual, float radius) {
  CalibrationRecord record = DefaultCalibration();
  record.rms_residual = rms;
  record.coverage = coverage;
  record.spread = spread;
  record.residual = residual;
  record.valid = 1;
  for (size_t i = 0; i < 3; ++i) {
    record.matrix[4 * i] = 1.0f / radius;
    record.linear[i] = static_cast<float>(-kOffset[i]) / radius;
  }
  return record;
}

TEST(CompassQuality, FollowsTheModelOfEachMode) {
  struct Case {
    uint8_t mode;
    float magnitude;
    float fit_quality, radius_error, quality;
  };
  // z = 0.6325 - 6.7581 x 0.01 + 4.9363 x 0.8 - 0.9593 x 0.5 = 4.034309.
  const Case cases[] = {
      {kQualityWithMagnitude, 48.0f, 0.98260986f, 0.0f, 0.98260986f},
      {kQualityWithMagnitude, 20.0f, 0.51095713f, 1.0f, 0.51095713f},
      // Without a magnitude: (0.8 + 1 - 0.5 / 4) / 2, and in mode 2 (0.9 + 1 - 0.05) / 2.
      {kQualityWithMagnitude, 0.0f, 0.8375f, -1.0f, 0.8375f},
      {kQualityWithoutMagnitude, 48.0f, 0.8375f, -1.0f, 0.925f},
  };
  for (const Case& c : cases) {
    CalibrationRecord record = Fitted(0.5f, 0.9f, 0.8f, 0.01f, 48.0f);
    ComputeQuality(record, c.mode, c.magnitude);
    EXPECT_NEAR(record.fit_quality, c.fit_quality, 1e-5) << int(c.mode) << " " << c.magnitude;
    EXPECT_NEAR(record.radius_error, c.radius_error, 1e-6);
    EXPECT_NEAR(record.quality, c.quality, 1e-5);
    EXPECT_EQ(record.level, c.mode);
  }
  // Mode 2 gives nothing for a narrow coverage or a large residual.
  CalibrationRecord narrow = Fitted(0.5f, 0.1f, 0.8f, 0.01f, 48.0f);
  ComputeQuality(narrow, kQualityWithoutMagnitude, 48.0f);
  EXPECT_EQ(narrow.quality, 0.0f);
  CalibrationRecord rough = Fitted(6.0f, 0.9f, 0.8f, 0.01f, 48.0f);
  ComputeQuality(rough, kQualityWithoutMagnitude, 48.0f);
  EXPECT_EQ(rough.quality, 0.0f);
}

CalibrationRecord Candidate(float offset_x, float fit_quality) {
  CalibrationRecord record = Fitted(0.3f, 1.0f, 0.9f, 1e-5f, 48.0f);
  record.linear[0] = -offset_x / 48.0f;
  record.level = kQualityWithMagnitude;
  record.fit_quality = fit_quality;
  record.radius_error = 0.01f;
  return record;
}

TEST(CalibrationHistory, AgreeingCandidatesRaiseTheConfidence) {
  TZCalibrationHistory history;
  EXPECT_TRUE(history.offer(Candidate(20.0f, 0.97f), 1'000'000));
  EXPECT_FLOAT_EQ(history.confidence(), 1.0f / 15);
  // Two seconds on, a candidate 1 µT away agrees with the first.
  EXPECT_TRUE(history.offer(Candidate(21.0f, 0.96f), 3'000'000));
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history.countOf(0), 2u);
  EXPECT_EQ(history.countOf(1), 2u);
  EXPECT_FLOAT_EQ(history.confidence(), 2.0f / 15);
  // The representative is the better fit, and the selection is marked as a consensus.
  EXPECT_FLOAT_EQ(history.selection().fit_quality, 0.97f);
  EXPECT_EQ(history.selection().level, kQualityWithMagnitude);
  EXPECT_EQ(history.selection().confidence, 0);
}

TEST(CalibrationHistory, RefusesWhatIsNoCandidate) {
  TZCalibrationHistory history;
  CalibrationRecord unmarked = Candidate(20.0f, 0.97f);
  unmarked.level = 0;
  EXPECT_FALSE(history.offer(unmarked, 1'000'000));
  EXPECT_FALSE(history.offer(Candidate(20.0f, 0.5f), 1'000'000));
  CalibrationRecord far = Candidate(20.0f, 0.97f);
  far.radius_error = 0.3f;
  EXPECT_FALSE(history.offer(far, 1'000'000));
  EXPECT_EQ(history.size(), 0u);
}

struct Publications final : TZCompassCalibrationMachine::Owner {
  void publish(const CalibrationRecord& record) override {
    ++count;
    last = record;
  }
  void restarted(uint64_t) override { ++restarts; }
  int count = 0, restarts = 0;
  CalibrationRecord last{};
};

class CompassDecision : public ::testing::Test {
 protected:
  using M = TZCompassCalibrationMachine;
  void SetUp() override {
    machine.setOwner(&owner);
    // A field that the candidates fit: radius 48 about the offset.
    for (int i = 0; i < 40; ++i) {
      const float a = 0.3f * static_cast<float>(i);
      sampler.store({static_cast<float>(kOffset[0]) + 48 * std::cos(a),
                     static_cast<float>(kOffset[1]) + 48 * std::sin(a),
                     static_cast<float>(kOffset[2])});
    }
  }
  /// Offers a good fit, then a second that the current one confirms: accepted.
  void Accept() {
    machine.offer(Candidate(20.0f, 0.99f), 1'000'000, false);
    machine.offer(Candidate(20.0f, 0.99f), 2'000'000, false);
    ASSERT_EQ(machine.state(), M::kAccepted);
  }
  TZFieldSampler sampler;
  M machine{sampler};
  Publications owner;
};

TEST_F(CompassDecision, AFirstFitIsProvisionalAndASecondIsAccepted) {
  machine.offer(Candidate(20.0f, 0.99f), 1'000'000, false);
  EXPECT_EQ(machine.state(), M::kProvisional);
  ASSERT_EQ(owner.count, 1);
  EXPECT_EQ(owner.last.level, 4);
  machine.offer(Candidate(20.0f, 0.99f), 2'000'000, false);
  EXPECT_EQ(machine.state(), M::kAccepted);
  EXPECT_EQ(owner.count, 2);
  EXPECT_EQ(owner.last.level, 5);
  EXPECT_FLOAT_EQ(machine.history().confidence(), 1.0f / 15);
  // Accepting loosens the sample selection; a vehicle tightens it again.
  EXPECT_EQ(sampler.spacing(), TZFieldSampler::kLooseSpacing);
  machine.vehicleChanged(false);
  EXPECT_EQ(machine.state(), M::kAccepted);
  machine.vehicleChanged(true);
  EXPECT_EQ(machine.state(), M::kProvisional);
  EXPECT_EQ(machine.quality(), 0.0f);
  EXPECT_EQ(sampler.spacing(), TZFieldSampler::kStrictSpacing);
}

TEST_F(CompassDecision, ACalibrationAcceptedLongAgoNoLongerFits) {
  // A fit too poor to be better: back in the provisional state after a vehicle, only a current
  // calibration that still fits accepts it, and one accepted an hour ago never does.
  const CalibrationRecord poor = Fitted(5.0f, 1.0f, 0.1f, 1e-3f, 48.0f);
  for (const uint64_t time : {10'000'000ull, 3'603'000'000ull}) {
    M machine(sampler);
    machine.offer(Candidate(20.0f, 0.99f), 1'000'000, false);
    machine.offer(Candidate(20.0f, 0.99f), 2'000'000, false);
    machine.vehicleChanged(true);
    ASSERT_EQ(machine.state(), M::kProvisional);
    machine.offer(poor, time, false);
    EXPECT_EQ(machine.state(), time < 3'600'000'000ull ? M::kAccepted : M::kProvisional) << time;
  }
}

TEST_F(CompassDecision, AProvisionalCalibrationIsNotTheCurrentOne) {
  // Against an expected field of 30 µT the candidates' radius of 48 is too far off for the
  // history. The provisional record is no accepted calibration: it neither confirms the next
  // offer nor gives way to the empty selection, so it stays published.
  machine.setMagnitude(30.0f);
  machine.offer(Candidate(20.0f, 0.99f), 1'000'000, false);
  ASSERT_EQ(machine.state(), M::kProvisional);
  machine.offer(Candidate(20.0f, 0.99f), 2'000'000, false);
  EXPECT_EQ(machine.state(), M::kProvisional);
  EXPECT_EQ(machine.history().size(), 0u);
  EXPECT_EQ(owner.count, 2);
  EXPECT_EQ(owner.last.level, 4);
  EXPECT_NEAR(BiasOf(owner.last)[0], 20.0f, 1e-4);
  // At the expected magnitude the same offer is better than the empty selection: accepted.
  machine.setMagnitude(48.0f);
  machine.offer(Candidate(20.0f, 0.99f), 3'000'000, false);
  EXPECT_EQ(machine.state(), M::kAccepted);
  EXPECT_EQ(owner.last.level, 5);
}

TEST_F(CompassDecision, ASeedIsTakenOnlyAtTheStart) {
  CalibrationRecord seed = Candidate(5.0f, 0.0f);
  seed.quality = 0.5f;
  machine.seed(seed);
  EXPECT_EQ(machine.state(), M::kProvisional);
  EXPECT_TRUE(machine.seeded());
  EXPECT_FLOAT_EQ(owner.last.quality, 0.5f);
  machine.seed(Candidate(9.0f, 0.0f));
  EXPECT_EQ(owner.count, 1);
  EXPECT_EQ(machine.state(), M::kProvisional);
}

TEST_F(CompassDecision, AResetReturnsToTheStartFromEveryState) {
  // From the start nothing is published; from the others the default record is.
  machine.reset(1'000);
  EXPECT_EQ(owner.count, 0);
  EXPECT_EQ(machine.holdOff(), 5'001'000u);
  const auto provisional = [&] { machine.offer(Candidate(20.0f, 0.99f), 10'000'000, false); };
  const auto accepted = [&] { Accept(); };
  const auto suspect = [&] {
    CalibrationRecord seed = Candidate(-40.0f, 0.0f);  // Far from the stored field.
    machine.seed(seed);
    machine.offer(Candidate(20.0f, 0.99f), 10'000'000, true);
    ASSERT_EQ(machine.state(), M::kSuspect);
  };
  for (const auto& reach : {std::function<void()>(provisional), std::function<void()>(accepted),
                            std::function<void()>(suspect)}) {
    reach();
    const int before = owner.restarts;
    machine.reset(20'000'000);
    EXPECT_EQ(machine.state(), M::kStart);
    EXPECT_EQ(owner.restarts, before + 1);
    EXPECT_EQ(owner.last.level, 0);
    EXPECT_EQ(owner.last.valid, 0);
  }
  // Flagged samples at the start restart without publishing.
  const int count = owner.count;
  machine.flagged(1, 30'000'000);
  EXPECT_EQ(machine.state(), M::kStart);
  EXPECT_EQ(owner.count, count);
}

}  // namespace
}  // namespace tz
