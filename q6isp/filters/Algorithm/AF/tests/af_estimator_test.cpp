// The master/slave focus estimator against closed forms worked out here in double precision: the
// line it learns from in-focus pairs, the offset re-initialised from agreeing rejected pairs, and
// the range checks that leave the estimate alone.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/AF/CAMSAFWrapper.h"

namespace {

constexpr double kSlope = 2.72;

struct Pair {
  float master, slave;
};

class EstimatorTest : public ::testing::Test {
 protected:
  void SetUp() override { wrapper.Initialize(nullptr); }

  /// Feeds the pairs 0.1 s apart after `time`, and answers their statuses.
  std::vector<uint32_t> Feed(const std::vector<Pair>& pairs) {
    std::vector<uint32_t> statuses;
    for (const Pair& pair : pairs) {
      time += 0.1f;
      wrapper.Update(pair.master, pair.slave, time);
      statuses.push_back(wrapper.GetMeasurementStatus());
    }
    return statuses;
  }

  /// Twenty in-focus pairs on slave = 2.72 master - 4.19 with a little noise.
  std::vector<Pair> InFocusLine() {
    // The fixed seed repeats the engine's sequence, but the distribution's values may differ
    // between standard libraries. Expectations are therefore computed from the generated pairs.
    std::mt19937 random(28);
    std::normal_distribution<double> noise(0.0, 0.002);
    std::vector<Pair> pairs;
    for (int i = 0; i < 20; ++i) {
      // Masters climb from 3.96 to 4.014 and start again at i = 19. Pair 7 is raised to 4.02, the
      // largest, so that the rejected pairs fed later lie below an accepted master, which
      // re-initialisation needs.
      const float master = i == 7 ? 4.02f : static_cast<float>(3.96 + 0.003 * (i % 19));
      const double slave = kSlope * master - 4.19 + noise(random);
      pairs.push_back({master, static_cast<float>(slave)});
    }
    return pairs;
  }

  // With the slope held, each pair implies the offset slave - 2.72 * master. The list must not be
  // empty.
  static double MeanOffset(const std::vector<Pair>& pairs) {
    double sum = 0.0;
    for (const Pair& pair : pairs) sum += double(pair.slave) - kSlope * double(pair.master);
    return sum / double(pairs.size());
  }

  CAMSAFWrapper wrapper{"MSAF", nullptr};
  float time = 0.0f;
};

TEST_F(EstimatorTest, LearnsTheOffsetOfAnInFocusLineAndKeepsTheSlope) {
  const std::vector<Pair> pairs = InFocusLine();
  for (uint32_t status : Feed(pairs)) EXPECT_EQ(status, MasterSlaveAFEstimator::kAccepted);
  // Compared with the pairs' own mean: the noise shifts the mean of twenty by about 0.0004, more
  // than the tolerance, so -4.19 would not do.
  EXPECT_NEAR(wrapper.GetOffset(), MeanOffset(pairs), 1e-4);
  EXPECT_EQ(wrapper.GetSlope(), 2.72f);
  EXPECT_EQ(wrapper.EstimatorGet().ErrorFlagsGet(), 0u);
}

TEST_F(EstimatorTest, RejectedPairsThatAgreeReinitialiseTheOffset) {
  Feed(InFocusLine());
  std::vector<Pair> moved;
  double sum = 0.0, squares = 0.0;
  for (float master : {3.97f, 3.98f, 3.99f}) {
    // Raises the line by 0.05, from -4.19 to -4.14, far enough for the pairs to be rejected.
    const float slave = static_cast<float>(kSlope * master - 4.14);
    moved.push_back({master, slave});
    // The residual as the estimator forms it, in single precision.
    const double residual = double(slave - 2.72f * master);
    sum += residual;
    squares += residual * residual;
  }
  const double mean = sum / 3.0;
  // Sample variance of three residuals, hence the division by 2.
  const double variance = (squares - 3.0 * mean * mean) / 2.0;

  // Two rejections, then the third pair fills the default window of 3 and re-initialises the
  // offset.
  EXPECT_EQ(Feed(moved), (std::vector<uint32_t>{3, 3, 4}));
  EXPECT_NEAR(wrapper.GetOffset(), -4.14, 1e-5);
  // The 2.0 and 0.01 are the default `reinitVarFactor` and `reinitVarCap`.
  EXPECT_NEAR(wrapper.GetOffsetCovariance(), std::min(2.0 * variance, 0.01), 1e-9);
  EXPECT_EQ(wrapper.GetSlope(), 2.72f);
}

TEST_F(EstimatorTest, OutOfRangePairsOnlyRaiseTheirFlag) {
  Feed(InFocusLine());
  const float offset = wrapper.GetOffset(), variance = wrapper.GetOffsetCovariance();
  const uint32_t status = wrapper.GetMeasurementStatus();

  // Both values are above their limits, 4.04 and 6.75, yet the master's flag alone is expected.
  Feed({{4.05f, 6.8f}});
  EXPECT_EQ(wrapper.EstimatorGet().ErrorFlagsGet(), MasterSlaveAFEstimator::kMasterOutOfRange);
  // Here only the slave is out of range. The master's flag from the pair before stays set, so
  // flags accumulate.
  Feed({{4.0f, 6.9f}});
  EXPECT_EQ(wrapper.EstimatorGet().ErrorFlagsGet(),
            MasterSlaveAFEstimator::kMasterOutOfRange | MasterSlaveAFEstimator::kSlaveOutOfRange);
  // Exact comparison, because a pair out of range must not touch the estimate at all.
  EXPECT_EQ(wrapper.GetOffset(), offset);
  EXPECT_EQ(wrapper.GetOffsetCovariance(), variance);
  EXPECT_EQ(wrapper.GetMeasurementStatus(), status);
}

TEST_F(EstimatorTest, FirstPairOnTheDefaultLineHasNoInnovation) {
  // 2.72 * 4.0 - 4.2 is 6.68, so the pair lies on the default line. The offset stays, but its
  // variance must still shrink.
  Feed({{4.0f, 6.68f}});
  EXPECT_EQ(wrapper.GetMeasurementStatus(), MasterSlaveAFEstimator::kAccepted);
  EXPECT_NEAR(wrapper.GetOffset(), -4.2, 1e-5);
  EXPECT_LT(wrapper.GetOffsetCovariance(), 0.01f);
}

TEST(EstimatorConfig, AnUnconfiguredEstimatorFlagsEveryUpdate) {
  MasterSlaveAFEstimator estimator;
  estimator.update({.master = 4.0f, .slave = 6.68f, .time = 0.1f});
  EXPECT_EQ(estimator.ErrorFlagsGet(), MasterSlaveAFEstimator::kNotConfigured);
  EXPECT_TRUE(estimator.IdleGet());
}

// Tests change one field of this record and leave the rest at the defaults. `modeSwitch` 1 holds
// the slope; SlopeModeLearnsTheSlopeOnceTheOffsetIsSure sets it to 0.
MasterSlaveAFEstimatorConfigParams TunedConfig() {
  // The defaults as a configuration record, written out here.
  return {.cfgReserved = 1,
          .modeSwitch = 1,
          .slopeNoiseFactor = 2.25e-6f,
          .baseNoise = 2.5e-5f,
          .slopeProcessNoise = 1.5e-6f,
          .offsetProcessNoise = 1e-7f,
          .slopeSwitchVar = 0.012f,
          .offsetSwitchVar = 2e-5f,
          .slopeVarMin = 1e-4f,
          .offsetVarMin = 2.25e-6f,
          .slopeVarMax = 0.02f,
          .offsetVarMax = 0.01f,
          .masterMin = 3.95f,
          .masterMax = 4.04f,
          .slaveMin = 6.55f,
          .slaveMax = 6.75f,
          .initialSlope = 2.72f,
          .initialOffset = -4.2f,
          .masterRef = 0.0f,
          .slaveRef = 0.0f,
          .innovationGate = 9.0f,
          .reinitWindow = 3,
          .reinitVarThreshold = 1e-4f,
          .reinitVarFactor = 2.0f,
          .reinitVarCap = 0.01f};
}

TEST(EstimatorConfig, AWindowAboveFiveIsFiveAndBelowThreeIsThree) {
  struct Case {
    uint32_t window, flag, rejectionsBeforeReinit;
  };
  // The expected rejections are the limited window less one, as the last pair re-initialises: 8
  // becomes 5 and gives 4, 1 becomes 3 and gives 2, and 4 gives 3.
  for (const Case c : {Case{8, MasterSlaveAFEstimator::kWindowTooLarge, 4},
                       Case{1, MasterSlaveAFEstimator::kWindowTooSmall, 2}, Case{4, 0, 3}}) {
    SCOPED_TRACE(c.window);
    MasterSlaveAFEstimatorConfigParams config = TunedConfig();
    config.reinitWindow = c.window;
    CAMSAFWrapper wrapper("MSAF", nullptr);
    wrapper.Initialize(&config);
    EXPECT_EQ(wrapper.EstimatorGet().BufferFlagsGet(), c.flag);
    float t = 0.1f;
    // Accepted at 4.02 so that the rejected pairs at 4.0 stay below the largest accepted master.
    wrapper.Update(4.02f, static_cast<float>(kSlope * 4.02 - 4.2), t);
    for (uint32_t i = 0; i < c.rejectionsBeforeReinit; ++i) {
      t += 0.1f;
      // The slave is 6.73, inside its range but 0.05 off the line, so the pair is rejected and not
      // flagged. Repeating the same pair leaves the residuals no spread.
      wrapper.Update(4.0f, static_cast<float>(kSlope * 4.0 - 4.15), t);
      EXPECT_EQ(wrapper.GetMeasurementStatus(), MasterSlaveAFEstimator::kRejected);
    }
    t += 0.1f;
    wrapper.Update(4.0f, static_cast<float>(kSlope * 4.0 - 4.15), t);
    EXPECT_EQ(wrapper.GetMeasurementStatus(), MasterSlaveAFEstimator::kOffsetReinitialised);
  }
}

TEST(EstimatorConfig, RejectionsAboveTheLargestAcceptedMasterNeverReinitialise) {
  CAMSAFWrapper wrapper("MSAF", nullptr);
  wrapper.Initialize(nullptr);
  wrapper.Update(3.97f, static_cast<float>(kSlope * 3.97 - 4.2), 0.1f);
  // Five rejections are more than the default window of 3, so only the master's place above 3.97
  // can be holding the re-initialisation back.
  for (int i = 0; i < 5; ++i) {
    wrapper.Update(4.0f, static_cast<float>(kSlope * 4.0 - 4.15), 0.2f + 0.1f * i);
    EXPECT_EQ(wrapper.GetMeasurementStatus(), MasterSlaveAFEstimator::kRejected);
  }
}

TEST(EstimatorConfig, SlopeModeLearnsTheSlopeOnceTheOffsetIsSure) {
  MasterSlaveAFEstimatorConfigParams config = TunedConfig();
  config.modeSwitch = 0;
  CAMSAFWrapper wrapper("MSAF", nullptr);
  wrapper.Initialize(&config);
  // The true line is steeper: slave = 2.9 (master - 4) + 6.68.
  float t = 0.0f;
  for (int i = 0; i < 60; ++i) {
    // Sixty steps never reach the modulus, so masters climb from 3.96 to 4.019. The slaves run
    // from about 6.564 to 6.735, within the configured limits.
    const float master = 3.96f + 0.001f * static_cast<float>(i % 70);
    t += 0.1f;
    wrapper.Update(master, static_cast<float>(2.9 * (master - 4.0) + 6.68), t);
  }
  EXPECT_NE(wrapper.GetSlope(), 2.72f);
  // Only the direction is checked; the slope need not have reached 2.9. Both lines pass through
  // (4, 6.68), so the pairs differ from the default line in slope alone.
  EXPECT_GT(wrapper.GetSlope(), 2.72f);
}

}  // namespace
