// The load-model controller's life and steps: what a set builds, which bin the calibration picks,
// the method fixed by the first step, the recovery ramp and the safe state, judged against their
// closed forms and against a simple plant.
#include <cmath>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"

namespace {

/// An integral controller with a one-mode observer: u = -Ki z, z += T (r - y).
sTilvarControllerParams IntegralSet(float secondFrequency = 0, bool notch = false) {
  sTilvarControllerParams set{};
  set.name = "TEST_SET";
  set.bins = 3;
  for (int b = 0; b < 3; ++b) {
    set.lqi[b].integralGain = -100.0f * (b + 1);
    set.lqi[b].modalGain[0] = set.lqi[b].modalGain[1] = 1;
    set.lqi[b].outputScale[0] = set.lqi[b].outputScale[1] = 1;
    set.lqi[b].modalOutput[0][0] = set.lqi[b].modalOutput[1][0] = 1;
    set.lqi[b].modalOutput[0][1] = set.lqi[b].modalOutput[1][1] = 0.5f;
    set.observer[b] = {80, secondFrequency, 8, 20};
    set.limits[b].firstFrequency[0] = 50.0f + 10 * b;
    set.limits[b].firstFrequency[1] = 60.0f + 10 * b;
  }
  set.notch = {230, 150, 0.7f};
  set.notchEnable = notch ? 1 : 0;
  set.withoutInnerLoop = {80, 0, 8, 0};
  return set;
}

sNVMUpdateParams Calibration(float f) {
  sNVMUpdateParams nvm{};
  nvm.resonanceFrequency = f;
  nvm.qualityFactor = 8;
  return nvm;
}

TEST(COisControllerLoad, OrdersFollowTheModesAndTheNotch) {
  struct Case {
    float second;
    bool notch;
    int order;
  };
  for (const Case c :
       {Case{0, false, 3}, Case{0, true, 5}, Case{200, false, 5}, Case{200, true, 7}}) {
    COisControllerLoad controller("ControllerLoadX", nullptr);
    controller.setControlParams(IntegralSet(c.second, c.notch), nullptr);
    EXPECT_EQ(controller.getFullOrder(), c.order);
    EXPECT_EQ(controller.getState(), COisControllerLoad::kConfigured);
    EXPECT_STREQ(controller.getName(), "TEST_SET");
  }
}

TEST(COisControllerLoad, BinFromTheCalibratedFrequency) {
  struct Case {
    float f;
    int bin;
  };
  for (const Case c : {Case{40, 0}, Case{50, 0}, Case{55, 0}, Case{65, 1}, Case{70, 1}, Case{71, 2},
                       Case{80, 2}, Case{95, 2}}) {
    COisControllerLoad controller("ControllerLoadX", nullptr);
    const sNVMUpdateParams nvm = Calibration(c.f);
    controller.setControlParams(IntegralSet(), &nvm);
    EXPECT_EQ(controller.getBin(), c.bin) << c.f;
  }
}

TEST(COisControllerLoad, RefusesABadIndexAndALoadWhileRunning) {
  COisControllerLoad controller("ControllerLoadX", nullptr);
  controller.setControlParams(IntegralSet(), nullptr);
  controller.setDefaultControlParams(28, nullptr);
  EXPECT_EQ(controller.getCallFlags(), COisControllerLoad::kCallSetIndex);
  EXPECT_STREQ(controller.getName(), "TEST_SET");
  controller.run(0, 0);
  controller.setDefaultControlParams(0, nullptr);
  EXPECT_EQ(controller.getStatusFlags(), COisControllerLoad::kStatusLoadWhileRunning);
  EXPECT_STREQ(controller.getName(), "TEST_SET");
  controller.updateControlParamsWithNVM(nullptr);
  EXPECT_NE(controller.getCallFlags() & COisControllerLoad::kCallAdaptRefused, 0u);
}

/// Both methods drive a static unit plant y = u (one step late) to the reference.
TEST(COisControllerLoad, IntegralActionTracksTheReferenceByEitherMethod) {
  for (const bool blocks : {false, true}) {
    COisControllerLoad controller("ControllerLoadX", nullptr);
    controller.setControlParams(IntegralSet(), nullptr);
    float y = 0;
    float z = 0;  // The closed form of the integrator: u = 100 z, z += 0.001 (r - y).
    for (int k = 0; k < 200; ++k) {
      const float u = blocks ? controller.runBlocks(1000, y) : controller.run(1000, y);
      EXPECT_NEAR(u, 100 * z, 1e-2 + 1e-4 * std::fabs(u)) << k;
      z += 0.001f * (1000 - y);
      y = u;
    }
    EXPECT_NEAR(y, 1000, 1);
    EXPECT_EQ(controller.getState(),
              blocks ? COisControllerLoad::kBlocks : COisControllerLoad::kMatrix);
  }
}

TEST(COisControllerLoad, TheOtherMethodAnswersZeroUntilAReset) {
  COisControllerLoad controller("ControllerLoadX", nullptr);
  controller.setControlParams(IntegralSet(), nullptr);
  controller.runBlocks(100, 0);
  EXPECT_EQ(controller.run(100, 0), 0.0f);
  EXPECT_EQ(controller.getCallFlags(), COisControllerLoad::kCallOtherMethod);
  controller.reset();
  EXPECT_EQ(controller.getState(), COisControllerLoad::kConfigured);
  controller.run(100, 0);
  EXPECT_NE(controller.run(100, 0), 0.0f);
}

TEST(COisControllerLoad, RecoveryMovesTwoPercentOfTheRestTruncated) {
  COisControllerLoad controller("ControllerLoadX", nullptr);
  controller.setControlParams(IntegralSet(), nullptr);
  controller.setEsdRecoveryModeParmas(0, 1000);
  // The reference the integrator sees: 20, 39, 58, ... each trunc(c + 0.02 (1000 - c)).
  float current = 0;
  float z = 0;
  for (int k = 0; k < 300; ++k) {
    current = std::trunc(current + 0.02f * (1000 - current));
    const float u = controller.run(0, 0);
    EXPECT_NEAR(u, 100 * z, 1e-2) << k;
    z += 0.001f * current;
  }
  EXPECT_LT(current, 1000);  // It stops short: 2 % of less than 50 truncates to 0.
  EXPECT_EQ(current, 951);
  EXPECT_EQ(controller.getState(), COisControllerLoad::kRecovery);
}

TEST(COisControllerLoad, SafeStateModeOneStopsAtZeroAndTheRestPosition) {
  COisControllerLoad controller("ControllerLoadX", nullptr);
  controller.setControlParams(IntegralSet(), nullptr);
  EXPECT_EQ(controller.safeState(), 0.0f);
  EXPECT_EQ(controller.getStatusFlags(), COisControllerLoad::kStatusSafeUnconfigured);
  float u = 0;
  for (int k = 0; k < 50; ++k) u = controller.run(1000, 0);
  ASSERT_GT(u, 0);
  controller.setSafeStateParams({.decay = 0.9f, .mode = 1, .start = 2000, .rest = 0});
  float previous = u;
  for (int k = 0; k < 30; ++k) {
    const float drive = k % 2 == 0 ? controller.safeState() : controller.run(1000, 0);
    EXPECT_GE(drive, 0);
    EXPECT_LE(drive, previous);
    const float estimate = controller.getSafeStatePosEstimate();
    if (k == 0) {
      EXPECT_FLOAT_EQ(drive, u - u * 0.1f);
      EXPECT_EQ(estimate, 2000);
    } else if (drive > 0) {
      EXPECT_NEAR(estimate, 2000 - k * 200.0f, 1e-2);
    } else {
      EXPECT_EQ(estimate, 0);
    }
    previous = drive;
  }
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(controller.getState(), COisControllerLoad::kSafe);
  EXPECT_NE(controller.getStatusFlags() & COisControllerLoad::kStatusSafeEntered, 0u);
  controller.setSafeStateParams({.decay = 1.5f, .mode = 0, .start = 0, .rest = 0});
  EXPECT_NE(controller.getStatusFlags() & COisControllerLoad::kStatusDecayRange, 0u);
}

/// A resonance discretised exactly at 1 ms (zero-order hold), static gain `gain`.
class Mode {
 public:
  Mode(double f0, double q, double gain) : gain_(gain) {
    const double w = 2 * M_PI * f0, zeta = 0.5 / q, beta = std::sqrt(1 - zeta * zeta);
    const double e = std::exp(-zeta * w * 0.001), s = std::sin(w * beta * 0.001),
                 c = std::cos(w * beta * 0.001);
    phi_[0][0] = e * (zeta * s / beta + c);
    phi_[0][1] = e * s / (w * beta);
    phi_[1][0] = -w * e * s / beta;
    phi_[1][1] = e * (c - zeta * s / beta);
  }
  double Step(double u, int lateSteps) {
    pending_[2] = pending_[1];
    pending_[1] = pending_[0];
    pending_[0] = u;
    const double applied = pending_[lateSteps];
    const double p = phi_[0][0] * x_[0] + phi_[0][1] * x_[1] + (1 - phi_[0][0]) * gain_ * applied;
    const double v = phi_[1][0] * x_[0] + phi_[1][1] * x_[1] - phi_[1][0] * gain_ * applied;
    x_[0] = p;
    x_[1] = v;
    return x_[0];
  }
  double position() const { return x_[0]; }

 private:
  double gain_;
  double phi_[2][2];
  double x_[2] = {0, 0};
  double pending_[3] = {0, 0, 0};
};

/// The board's named sets without observer or feed-forward, in closed loop with the modal plant
/// their gains were designed for (each mode with its modal gain): both methods reach a 10 µm
/// target.
TEST(COisControllerLoad, TheBoardsSetsTrackTheirModalPlant) {
  int tried = 0;
  for (int slot = 0; slot < kTilvarParamSets; ++slot) {
    const sTilvarControllerParams& set = kTilvarControllerParams[slot];
    if (set.name == nullptr || set.dob.enable != 0 || set.zir.enable != 0) continue;
    for (const bool blocks : {false, true}) {
      COisControllerLoad controller("ControllerLoadX", nullptr);
      controller.setDefaultControlParams(slot, nullptr);
      const sTilvarObserverModalParams& o = set.observer[0];
      Mode first(o.firstFrequency, o.firstQ, set.lqi[0].modalGain[0]);
      Mode second(o.secondFrequency > 0 ? o.secondFrequency : 100,
                  o.secondFrequency > 0 ? o.secondQ : 1,
                  o.secondFrequency > 0 ? set.lqi[0].modalGain[1] : 0);
      double y = 0;
      for (int k = 0; k < 1000; ++k) {
        const float u = blocks ? controller.runBlocks(2560, static_cast<float>(y))
                               : controller.run(2560, static_cast<float>(y));
        y = first.Step(u, 0) + second.Step(u, 0);
      }
      EXPECT_NEAR(y, 2560, 51) << set.name << (blocks ? " blocks" : " matrix");
    }
    ++tried;
  }
  EXPECT_GT(tried, 10);
}

}  // namespace
