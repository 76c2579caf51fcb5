// The inner-loop plant-model controller: its gain schedule, the reference switch by move size
// (read through the reference model's gain, a matched 70 or 150 Hz resonance of damping 0.9), and
// the observer's independence of feed-forward re-designs.
#include <cmath>
#include <complex>
#include <numbers>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/tests/plant_model.h"

namespace {

/// The matched model's gain: (p1 − 1)(p2 − 1) / ((−1 − 1)(0 − 1)).
double ReferenceGain(double f) {
  const double zeta = 0.9;
  const std::complex<double> p1 = std::exp(aps_test::ContinuousPole(f, zeta, 1) * 0.001);
  const std::complex<double> p2 = std::exp(aps_test::ContinuousPole(f, zeta, -1) * 0.001);
  return ((p1 - 1.0) * (p2 - 1.0) / 2.0).real();
}

/// In architecture 2 with no plant model, the compensator takes the reference of two samples
/// before: from rest under a unit target r = (0, b1, …), so the fourth step feeds it r[1] = b1,
/// the reference gain, which D0 alone passes (its states still hold nothing).
double ObservedReferenceGain(CApsControllerPositionStabilizationZ7V& c, double d0 = 1.0362027) {
  c.setControlArch(static_cast<APSControlArchTypes>(2));
  float f;
  for (int n = 0; n < 3; ++n) EXPECT_EQ(c.run(1.0f, 0.0f, &f), 0.0f);
  return c.run(1.0f, 0.0f, &f) / d0;
}

TEST(ApsInnerLoopController, GainScheduleFromTheQualityFactor) {
  struct Case {
    float q, gain;
  };
  // VU: q range 0.6 to 1.0, gains 5.25 to 6.5.
  const Case cases[] = {{0.3f, 5.25f}, {0.6f, 5.25f}, {0.8f, 5.875f}, {1.0f, 6.5f}, {3.0f, 6.5f}};
  for (const Case& c : cases) {
    CApsControllerZ7vVU vu;
    CNVMAPSControllerParam p{};
    p.q = c.q;
    vu.setNVMParameters(&p);
    sInnerLoopParams loop{};
    vu.getInnerLoopParam(&loop);
    EXPECT_FLOAT_EQ(loop.gain, c.gain) << c.q;
    EXPECT_FLOAT_EQ(vu.getILGain(123.0f), c.gain) << c.q;  // gain scale 1
    EXPECT_EQ(loop.enabled, 1);
    EXPECT_EQ(loop.second, -0.5095f);
  }
  CApsControllerZ7vBU bu;
  EXPECT_STREQ(bu.getName(), "Z7v Controller BU w/ inner-loop");
  CApsControllerZ7vVU vu;
  EXPECT_STREQ(vu.getName(), "Z7v Controller VU w/ inner-loop");
  vu.getInnerLoopParam(nullptr);
}

TEST(ApsInnerLoopController, ReferenceSpeedFollowsTheMoveSize) {
  CApsControllerZ7vVU c;
  EXPECT_NEAR(ObservedReferenceGain(c), ReferenceGain(70.0), 1e-5);
  c.reset();
  c.setZTarget(0.0f);  // from −200: a long move, 70 Hz
  EXPECT_NEAR(ObservedReferenceGain(c), ReferenceGain(70.0), 1e-5);
  c.reset();
  c.setZTarget(0.0f);
  c.setZTarget(30.0f);  // a short move: 150 Hz
  EXPECT_NEAR(ObservedReferenceGain(c), ReferenceGain(150.0), 1e-5);

  // Architecture 3 takes the fast reference at once.
  CApsControllerZ7vBU fast;
  fast.setControlArch(static_cast<APSControlArchTypes>(3));
  EXPECT_TRUE(fast.queryFFWDEnabled());
  float f;
  for (int n = 0; n < 3; ++n) fast.run(1.0f, 0.0f, &f);
  EXPECT_NEAR(fast.run(1.0f, 0.0f, &f) / 1.3023717, ReferenceGain(150.0), 1e-5);
}

TEST(ApsInnerLoopController, PlantModelUpdatesLeaveTheObserver) {
  idolModel_t model{61.0f, 0.1347f, 1.0f, {1.4f, 0.58f}, {0.15f, 0.97f}, 100.0f};
  idolModel_t other{75.0f, 0.3f, 1.2f, {0.9f, 0.5f}, {0.05f, 0.9f}, 50.0f};
  CApsControllerZ7vVU a, b;
  a.setPlantModel(&model);
  b.setPlantModel(&model);
  b.updatePlantModel(&other);
  a.setControlArch(static_cast<APSControlArchTypes>(1));
  b.setControlArch(static_cast<APSControlArchTypes>(1));
  float fa, fb;
  for (int n = 0; n < 30; ++n) {
    const float p = std::sin(0.2f * n);
    EXPECT_EQ(a.run(5.0f, p, &fa), b.run(5.0f, p, &fb)) << n;
    EXPECT_EQ(fa, 0.0f);
  }
  // The gain scale of the model moves the inner-loop gain, within its range.
  EXPECT_FLOAT_EQ(b.getILGain(0.0f), 6.5f);
  // Architecture 5 passes the target as feed-forward.
  a.setControlArch(static_cast<APSControlArchTypes>(5));
  EXPECT_EQ(a.run(7.0f, 0.0f, &fa), 0.0f);
  EXPECT_EQ(fa, 7.0f);
}

}  // namespace
