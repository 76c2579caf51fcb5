// The load-model controller's life and steps: what a set builds, which bin the calibration picks,
// the method fixed by the first step, the recovery ramp and the safe state, judged against their
// closed forms and against a simple plant.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/tests/resonance_plant.h"
#include "vrn/core/CLogger.h"

namespace {

/// An integral controller with a one-mode observer: u = -Ki z, z += T (r - y).
sTilvarControllerParams IntegralSet(float secondFrequency = 0, bool notch = false) {
  sTilvarControllerParams set{};
  set.name = "TEST_SET";
  set.bins = 3;
  for (int b = 0; b < 3; ++b) {
    // Paired with u = -Ki z, the negative gain gives a positive drive: 100 z in bin 0, 200 z in
    // bin 1, 300 z in bin 2. The drive's slope therefore shows which bin's gains are in use.
    set.lqi[b].integralGain = -100.0f * (b + 1);
    set.lqi[b].modalGain[0] = set.lqi[b].modalGain[1] = 1;
    set.lqi[b].outputScale[0] = set.lqi[b].outputScale[1] = 1;
    set.lqi[b].modalOutput[0][0] = set.lqi[b].modalOutput[1][0] = 1;
    set.lqi[b].modalOutput[0][1] = set.lqi[b].modalOutput[1][1] = 0.5f;
    // A second frequency of 0 leaves the second mode out of the observer, although its Q of 20 is
    // still filled in.
    set.observer[b] = {80, secondFrequency, 8, 20};
    // Neighbouring bins share an edge: 50-60, 60-70 and 70-80. The bin test relies on this to see
    // which side an edge value falls.
    set.limits[b].firstFrequency[0] = 50.0f + 10 * b;
    set.limits[b].firstFrequency[1] = 60.0f + 10 * b;
  }
  set.notch = {230, 150, 0.7f};
  set.notchEnable = notch ? 1 : 0;
  set.withoutInnerLoop = {80, 0, 8, 0};
  return set;
}

// Only the first mode's frequency and Q are given; the other fields stay zero from the value
// initialisation.
sNVMUpdateParams Calibration(float f) {
  sNVMUpdateParams nvm{};
  nvm.resonanceFrequency = f;
  nvm.qualityFactor = 8;
  return nvm;
}

// The base order is 3. A second mode adds 2 and the notch adds 2, so both together give 3 + 2 + 2
// = 7. The case without a calibration record must still end configured, under the set's name
// instead of the constructor's.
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
  // The expected bin is the first whose upper limit is not below the frequency, so the shared edge
  // 70 belongs to bin 1 and 71 to bin 2. Frequencies outside all the limits go to the nearest end:
  // 40 to bin 0 and 95 to bin 2.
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
  // Index 28 is refused with a call flag, and the set loaded before it stays in place, as the
  // unchanged name shows.
  controller.setDefaultControlParams(28, nullptr);
  EXPECT_EQ(controller.getCallFlags(), COisControllerLoad::kCallSetIndex);
  EXPECT_STREQ(controller.getName(), "TEST_SET");
  // One step is enough to make the controller count as running. From here a load by index and an
  // adaptation are both refused, the first through a status flag and the second through a call
  // flag.
  controller.run(0, 0);
  controller.setDefaultControlParams(0, nullptr);
  EXPECT_EQ(controller.getStatusFlags(), COisControllerLoad::kStatusLoadWhileRunning);
  EXPECT_STREQ(controller.getName(), "TEST_SET");
  controller.updateControlParamsWithNVM(nullptr);
  // The bit is tested by itself because the flag raised by the bad index may still be set beside
  // it.
  EXPECT_NE(controller.getCallFlags() & COisControllerLoad::kCallAdaptRefused, 0u);
}

/// Both methods drive a static unit plant y = u (one step late) to the reference.
TEST(COisControllerLoad, IntegralActionTracksTheReferenceByEitherMethod) {
  for (const bool blocks : {false, true}) {
    COisControllerLoad controller("ControllerLoadX", nullptr);
    // Without a calibration record the controller works in bin 0, whose gain of -100 gives the
    // factor 100 in the expected drive.
    controller.setControlParams(IntegralSet(), nullptr);
    float y = 0;
    float z = 0;  // The closed form of the integrator: u = 100 z, z += 0.001 (r - y).
    for (int k = 0; k < 200; ++k) {
      const float u = blocks ? controller.runBlocks(1000, y) : controller.run(1000, y);
      // The drive comes from the integrator's state before this step's error is added, so z is
      // advanced only after the comparison. With a reference of 1000 the drives begin 0, 100, 200,
      // 290: the first two errors are 1000, the third is 1000 - 100 = 900.
      EXPECT_NEAR(u, 100 * z, 1e-2 + 1e-4 * std::fabs(u)) << k;
      z += 0.001f * (1000 - y);
      // The drive becomes the measurement of the next step, which is the plant's delay of one
      // sample.
      y = u;
    }
    EXPECT_NEAR(y, 1000, 1);
    EXPECT_EQ(controller.getState(),
              blocks ? COisControllerLoad::kBlocks : COisControllerLoad::kMatrix);
  }
}

/// The output notch from its centre, bandwidth and depth, by either method: the integrator's
/// ramp u = 100 k through b0 u + b1 u1 + b2 u2 + a1 y1 + a2 y2.
TEST(COisControllerLoad, NotchFiltersTheOutputByEitherMethod) {
  // The notch is a blend of the input and a second-order all-pass, (1 - h) u + h A(u). At zero
  // frequency A is 1 and the gain is 1; at the 230 Hz centre A is -1 and the gain is 1 - 2h = 0.3,
  // so a depth of 0.7 removes 70 % there. The bandwidth of 150 Hz gives t of about 0.5095 and k of
  // about 0.325.
  const double T = 0.001;
  const double t = std::tan(std::numbers::pi * 150 * T);
  const double k = (1 - t) / (1 + t);
  const double c0 = std::cos(2 * std::numbers::pi * 230 * T);
  const double h = 0.7 / 2;
  const double b[3] = {(1 - h) + h * k, -(1 + k) * c0, h + (1 - h) * k};
  // These are the signs for adding the past outputs, so they are opposite to those of the usual
  // denominator 1 - (1 + k) c0 z^-1 + k z^-2.
  const double a[2] = {(1 + k) * c0, -k};
  for (const bool blocks : {false, true}) {
    COisControllerLoad controller("ControllerLoadX", nullptr);
    controller.setControlParams(IntegralSet(0, true), nullptr);
    double u1 = 0, u2 = 0, y1 = 0, y2 = 0;
    for (int step = 0; step < 40; ++step) {
      // The measurement is held at 0, so the error stays 1000, z grows by 1 a step and the
      // unfiltered drive is exactly 100 times the step number.
      const double u = 100.0 * step;
      const double y = b[0] * u + b[1] * u1 + b[2] * u2 + a[0] * y1 + a[1] * y2;
      const float drive = blocks ? controller.runBlocks(1000, 0) : controller.run(1000, 0);
      EXPECT_NEAR(drive, y, 1e-4 * std::fabs(y) + 1e-2) << (blocks ? "blocks " : "matrix ") << step;
      // The older sample must be moved before the newer one is overwritten, or both delays would
      // hold the same value.
      u2 = u1;
      u1 = u;
      y2 = y1;
      y1 = y;
    }
  }
}

TEST(COisControllerLoad, TheOtherMethodAnswersZeroUntilAReset) {
  COisControllerLoad controller("ControllerLoadX", nullptr);
  controller.setControlParams(IntegralSet(), nullptr);
  // The first step after configuration binds the controller to the blocks method. A call to the
  // other method then answers 0 and raises a flag instead of mixing the two sets of states.
  controller.runBlocks(100, 0);
  EXPECT_EQ(controller.run(100, 0), 0.0f);
  EXPECT_EQ(controller.getCallFlags(), COisControllerLoad::kCallOtherMethod);
  controller.reset();
  EXPECT_EQ(controller.getState(), COisControllerLoad::kConfigured);
  // This result is not checked: a fresh integrator answers 0, just as a refused step would. The
  // next call tells them apart, with 100 x 0.001 x 100 = 10.
  controller.run(100, 0);
  EXPECT_NE(controller.run(100, 0), 0.0f);
}

TEST(COisControllerLoad, RecoveryMovesTwoPercentOfTheRestTruncated) {
  COisControllerLoad controller("ControllerLoadX", nullptr);
  controller.setControlParams(IntegralSet(), nullptr);
  // The ramp starts at 0 and heads for 1000. It replaces the reference passed to run, which is 0
  // below; without the ramp the error and the drive would both stay 0.
  controller.setEsdRecoveryModeParmas(0, 1000);
  // The reference the integrator sees: 20, 39, 58, ... each trunc(c + 0.02 (1000 - c)).
  float current = 0;
  float z = 0;
  for (int k = 0; k < 300; ++k) {
    // The ramp moves before the integrator uses it, so the first step already integrates 20. The
    // drive still shows that value only one step later, which is why z is updated after the
    // comparison.
    current = std::trunc(current + 0.02f * (1000 - current));
    const float u = controller.run(0, 0);
    EXPECT_NEAR(u, 100 * z, 1e-2) << k;
    z += 0.001f * current;
  }
  EXPECT_LT(current, 1000);  // It stops short: 2 % of less than 50 truncates to 0.
  // From 951 the next value would be 951 + 0.02 x 49 = 951.98, which truncates back to 951. The
  // target is not reached, so the state stays in recovery.
  EXPECT_EQ(current, 951);
  EXPECT_EQ(controller.getState(), COisControllerLoad::kRecovery);
}

TEST(COisControllerLoad, SafeStateModeOneStopsAtZeroAndTheRestPosition) {
  COisControllerLoad controller("ControllerLoadX", nullptr);
  controller.setControlParams(IntegralSet(), nullptr);
  // Before the safe-state parameters are given, the call answers 0 and raises a status flag, but
  // it does not lock the controller: the run calls that follow still build up a drive.
  EXPECT_EQ(controller.safeState(), 0.0f);
  EXPECT_EQ(controller.getStatusFlags(), COisControllerLoad::kStatusSafeUnconfigured);
  float u = 0;
  // With the measurement at 0 the integrator gains 1 a step and the first drive is 0, so by the
  // closed form the 50th is 4900.
  for (int k = 0; k < 50; ++k) u = controller.run(1000, 0);
  ASSERT_GT(u, 0);
  controller.setSafeStateParams({.decay = 0.9f, .mode = 1, .start = 2000, .rest = 0});
  float previous = u;
  for (int k = 0; k < 30; ++k) {
    // Once the safe state has been entered, run continues the same descent and ignores its
    // reference. Alternating the two calls checks that each of them advances it by one step.
    const float drive = k % 2 == 0 ? controller.safeState() : controller.run(1000, 0);
    EXPECT_GE(drive, 0);
    EXPECT_LE(drive, previous);
    const float estimate = controller.getSafeStatePosEstimate();
    if (k == 0) {
      // The first step already removes a tenth of the starting drive, 4900 to 4410, while the
      // estimate still reports its start value.
      EXPECT_FLOAT_EQ(drive, u - u * 0.1f);
      EXPECT_EQ(estimate, 2000);
    } else if (drive > 0) {
      // In mode 1 the descent is linear: each step takes 1 - 0.9 = 0.1 of the 2000 between start
      // and rest, or 200. When the drive reaches 0 the estimate goes straight to the rest
      // position.
      EXPECT_NEAR(estimate, 2000 - k * 200.0f, 1e-2);
    } else {
      EXPECT_EQ(estimate, 0);
    }
    previous = drive;
  }
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(controller.getState(), COisControllerLoad::kSafe);
  EXPECT_NE(controller.getStatusFlags() & COisControllerLoad::kStatusSafeEntered, 0u);
  // A decay of 1.5 would make the drive grow, and it is reported through the range flag.
  controller.setSafeStateParams({.decay = 1.5f, .mode = 0, .start = 0, .rest = 0});
  EXPECT_NE(controller.getStatusFlags() & COisControllerLoad::kStatusDecayRange, 0u);
}

TEST(COisControllerLoad, SafeStateOtherModesDecayTheDrive) {
  // Mode 0: the drive and the estimate's distance from the rest both shrink by the decay a step;
  // a drive of at most 0.001 ends at 0 with the estimate at rest. Other modes keep the estimate.
  for (const int32_t mode : {0, 2}) {
    COisControllerLoad controller("ControllerLoadX", nullptr);
    controller.setControlParams(IntegralSet(), nullptr);
    float u = 0;
    for (int k = 0; k < 50; ++k) u = controller.run(1000, 0);
    ASSERT_GT(u, 1.0f);
    // Taken before the safe state begins, since mode 2 is expected to go on reporting this value
    // until the drive ends.
    const float held = controller.getSafeStatePosEstimate();
    controller.setSafeStateParams({.decay = 0.5f, .mode = mode, .start = 2000, .rest = 500});
    float drive = u;
    float estimate = 2000;
    for (int k = 0; k < 40; ++k) {
      const float out = controller.safeState();
      // The threshold is applied to the drive left by the previous step, so a value at or below
      // 0.001 is still output once and the step after it gives 0. From about 4900, 23 halvings get
      // there, well within the 40 steps.
      if (std::fabs(drive) <= 0.001f) {
        EXPECT_EQ(out, 0.0f) << mode << " step " << k;
        EXPECT_EQ(controller.getSafeStatePosEstimate(), 500.0f) << mode << " step " << k;
        drive = 0;
        estimate = 500;
        continue;
      }
      drive *= 0.5f;
      // The estimate lags the drive by one step: it is 2000 at first, then 0.5 x 1500 + 500 =
      // 1250, then 875.
      if (mode == 0) estimate = k == 0 ? 2000 : 0.5f * (estimate - 500) + 500;
      EXPECT_FLOAT_EQ(out, drive) << mode << " step " << k;
      EXPECT_FLOAT_EQ(controller.getSafeStatePosEstimate(), mode == 0 ? estimate : held)
          << mode << " step " << k;
    }
    EXPECT_EQ(drive, 0.0f) << mode;
  }
}

/// The board's named sets without observer or feed-forward, in closed loop with the modal plant
/// their gains were designed for (each mode with its modal gain): both methods reach a 10 µm
/// target.
TEST(COisControllerLoad, TheBoardsSetsTrackTheirModalPlant) {
  int tried = 0;
  for (int slot = 0; slot < kTilvarParamSets; ++slot) {
    const sTilvarControllerParams& set = kTilvarControllerParams[slot];
    // Sets with the disturbance observer or the feed-forward enabled are passed over, as are slots
    // without a name.
    if (set.name == nullptr || set.dob.enable != 0 || set.zir.enable != 0) continue;
    for (const bool blocks : {false, true}) {
      COisControllerLoad controller("ControllerLoadX", nullptr);
      controller.setDefaultControlParams(slot, nullptr);
      // No calibration is given, so bin 0 is in use, and its observer values and modal gains also
      // describe the plant.
      const sTilvarObserverModalParams& o = set.observer[0];
      const bool two = o.secondFrequency > 0;
      ResonancePlant first(o.firstFrequency, o.firstQ, set.lqi[0].modalGain[0]);
      // For a one-mode set the second resonance gets a gain of 0 and adds nothing, but its
      // frequency and Q must still be usable. A frequency of 0 would divide by zero, and a Q of
      // 0.5 or less would leave the plant's damped-frequency term zero or not a number.
      ResonancePlant second(two ? o.secondFrequency : 100, two ? o.secondQ : 1,
                            two ? set.lqi[0].modalGain[1] : 0);
      double y = 0;
      for (int k = 0; k < 1000; ++k) {
        const float u = blocks ? controller.runBlocks(2560, static_cast<float>(y))
                               : controller.run(2560, static_cast<float>(y));
        // The modes act in parallel: each receives the same drive and their positions add up to
        // the measurement of the next step.
        y = first.Step(u) + second.Step(u);
      }
      // The tolerance is about 2 % of the 2560 target after 1000 steps of 1 ms.
      EXPECT_NEAR(y, 2560, 51) << set.name << (blocks ? " blocks" : " matrix");
    }
    ++tried;
  }
  // Without this count the test would pass even if the filter above skipped the whole table.
  EXPECT_GT(tried, 10);
}

/// A two-mode set with one bin whose limits and adaptation laws give round numbers.
sTilvarControllerParams AdaptationSet(const sTilvarAdaptationModes& modes, bool innerLoop) {
  sTilvarControllerParams set = IntegralSet(200);
  // With a single bin, a calibrated frequency outside the limits cannot select other gains, so the
  // cases see only the adaptation.
  set.bins = 1;
  set.observer[0] = {70, 200, 8, 20};
  set.withoutInnerLoop = {70, 0, 8, 0};
  // The limits are 60-80 for the first frequency, 4-16 for its Q, 150-250 for the second frequency
  // and 10-40 for its Q.
  set.limits[0] = {{60, 80}, {4, 16}, {150, 250}, {10, 40}};
  // Most laws are an offset and a scale, for example 1 + 0.5 x 10 = 6 for the first Q. The pair
  // {0.5, 0.25} is a power law, 10^0.5 x f2^0.25, and the two laws with three terms are quadratics
  // for the inner loop.
  set.adaptation = {{-5, 1}, {1, 0.5f},     {10, 1},           {2, 1},          {20, 1},
                    {-3, 1}, {0.5f, 0.25f}, {10, 0.5f, 0.01f}, {1, 0.5f, 0.05f}};
  set.modes = modes;
  set.innerLoop.enabled = innerLoop ? 1 : 0;
  set.innerLoop.gain = 6;
  set.innerLoop.second = -0.5095f;
  return set;
}

/// Each value by its mode: the written value, the applied copy of the modes and the flags.
TEST(COisControllerLoad, AdaptationFollowsEachValuesMode) {
  struct Case {
    const char* what;
    sTilvarAdaptationModes modes;
    bool innerLoop;
    float calibration[6];  // f, Q, f2, Q2, other f2, other Q2.
    sTilvarObserverModalParams observer;
    float withoutInnerLoop[2];  // f, Q.
    sTilvarAdaptationModes applied;
    uint32_t flags;  // Without the identified pole's.
  };
  // The law takes the second frequency after its own adaptation, here 190, and gives a Q of about
  // 11.7. The second frequency must therefore be adapted before the Q.
  const float powerLawQ = static_cast<float>(std::pow(10.0, 0.5) * std::pow(190.0, 0.25));
  const float innerF = 10 + 0.5f * 72 + 0.01f * 72 * 72;  // 97.84, beyond the limits.
  // 1 + 5 + 5 = 11.
  const float innerQ = 1 + 0.5f * 10 + 0.05f * 10 * 10;
  // A value that is refused keeps the set's own number and its applied mode reads 0. The low four
  // flag bits report calibrations out of range and the next four report unknown modes, in the
  // order first frequency, first Q, second frequency, second Q. With the inner loop the limits are
  // compared with the calibration and not with the law's result, so 72 passes although it leads to
  // 97.84.
  const Case cases[] = {
      {"calibration itself",
       {1, 1, 1, 1, 1, 0, 0},
       false,
       {72, 10, 190, 22, 180, 30},
       {72, 190, 10, 22},
       {72, 10},
       {1, 1, 1, 1, 1, 0, 0},
       0},
      {"offset and scale",
       {2, 3, 2, 3, 3, 0, 0},
       false,
       {72, 10, 190, 22, 180, 30},
       {67, 200, 6, 24},
       {67, 6},
       {2, 3, 2, 3, 3, 0, 0},
       0},
      {"other axis",
       {0, 0, 4, 5, 0, 0, 0},
       false,
       {72, 10, 190, 22, 180, 30},
       {70, 200, 8, 27},
       {70, 8},
       {0, 0, 4, 5, 0, 0, 0},
       0},
      {"power law of the adapted f2",
       {0, 0, 1, 6, 0, 0, 0},
       false,
       {72, 10, 190, 22, 180, 30},
       {70, 190, 8, powerLawQ},
       {70, 8},
       {0, 0, 1, 6, 0, 0, 0},
       0},
      {"unknown modes",
       {3, 2, 3, 2, 1, 0, 0},
       false,
       {72, 10, 190, 22, 180, 30},
       {70, 200, 8, 20},
       {70, 8},
       {0, 0, 0, 0, 0, 0, 0},
       0xF0},
      {"out of range",
       {1, 1, 1, 1, 1, 0, 0},
       false,
       {90, 20, 300, 50, 180, 30},
       {70, 200, 8, 20},
       {70, 8},
       {0, 0, 0, 0, 0, 0, 0},
       0x0F},
      {"inner loop: laws, calibration compared",
       {2, 3, 0, 0, 1, 1, 1},
       true,
       {72, 10, 190, 22, 180, 30},
       {innerF, 200, innerQ, 20},
       {70, 10},
       {2, 3, 0, 0, 1, 1, 1},
       0},
      {"inner loop: calibration out of range",
       {0, 0, 0, 0, 0, 1, 1},
       true,
       {90, 20, 190, 22, 180, 30},
       {70, 200, 8, 20},
       {70, 8},
       {0, 0, 0, 0, 0, 0, 0},
       0x03},
  };
  for (const Case& c : cases) {
    COisControllerLoad controller("ControllerLoadX", nullptr);
    controller.setControlParams(AdaptationSet(c.modes, c.innerLoop), nullptr);
    sNVMUpdateParams nvm{};
    nvm.resonanceFrequency = c.calibration[0];
    nvm.qualityFactor = c.calibration[1];
    nvm.secondFrequency = c.calibration[2];
    nvm.secondQualityFactor = c.calibration[3];
    nvm.otherSecondFrequency = c.calibration[4];
    nvm.otherSecondQualityFactor = c.calibration[5];
    controller.updateControlParamsWithNVM(&nvm);
    const sTilvarObserverModalParams& o = controller.getObserver();
    EXPECT_NEAR(o.firstFrequency, c.observer.firstFrequency, 1e-3) << c.what;
    EXPECT_NEAR(o.secondFrequency, c.observer.secondFrequency, 1e-3) << c.what;
    EXPECT_NEAR(o.firstQ, c.observer.firstQ, 1e-4) << c.what;
    EXPECT_NEAR(o.secondQ, c.observer.secondQ, 1e-4) << c.what;
    // Without an inner loop this model follows the adapted first mode, for example 67 and 6. With
    // one its frequency stays at 70, and only its Q takes the calibrated 10.
    EXPECT_NEAR(controller.getModelWithoutInnerLoop().firstFrequency, c.withoutInnerLoop[0], 1e-3)
        << c.what;
    EXPECT_NEAR(controller.getModelWithoutInnerLoop().firstQ, c.withoutInnerLoop[1], 1e-4)
        << c.what;
    const sTilvarAdaptationModes& a = controller.getAppliedModes();
    const int32_t applied[] = {
        a.firstFrequency,     a.firstQ,    a.secondFrequency, a.secondQ, a.qWithoutInnerLoop,
        a.innerLoopFrequency, a.innerLoopQ};
    const sTilvarAdaptationModes& e = c.applied;
    const int32_t expected[] = {
        e.firstFrequency,     e.firstQ,    e.secondFrequency, e.secondQ, e.qWithoutInnerLoop,
        e.innerLoopFrequency, e.innerLoopQ};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(applied[i], expected[i]) << c.what << " mode " << i;
    // The flag for the identified pole is masked out because the cases do not state whether it is
    // raised.
    EXPECT_EQ(controller.getStatusFlags() & ~COisControllerLoad::kStatusImplausiblePole, c.flags)
        << c.what;
    EXPECT_EQ(controller.getState(), COisControllerLoad::kConfigured) << c.what;
  }
}

/// The feed-forward alone (no feedback gains): drive = gain (p + v / (Q w) + a / w^2) from the
/// shaped reference y = r + 0.5 y1, p = y1, v = fs (y - y2) / 2, a = fs^2 (y - 2 y1 + y2).
TEST(COisControllerLoad, FeedForwardInvertsTheCalibratedResonance) {
  struct Case {
    const char* what;
    float f, q;
    uint8_t extension;
    float alternativeF, alternativeQ;
    double usedF, usedQ;
  };
  // The alternative pair replaces the calibration only if the extension is present and its
  // frequency is not 0. In the last case the alternative Q of 5 is dropped together with the zero
  // frequency. A calibration outside the limits falls back to the observer's 70 and 8.
  for (const Case c : {Case{"calibration", 72, 10, 0, 0, 0, 72, 10},
                       Case{"outside the bin: the observer's", 90, 20, 0, 0, 0, 70, 8},
                       Case{"alternative", 72, 10, 1, 60, 5, 60, 5},
                       Case{"alternative 0", 72, 10, 1, 0, 5, 72, 10}}) {
    // With all modes at 0 the observer keeps 70 and 8, so a drive that matches 72 and 10 shows
    // that the feed-forward takes the calibration directly.
    sTilvarControllerParams set = AdaptationSet({}, false);
    set.observer[0].secondFrequency = 0;
    set.lqi[0].integralGain = 0;
    set.zir.enable = 1;
    set.zir.gain = 0.95f;
    set.zir.referenceFilter[0] = {{1, 0, 0}, {1, -0.5f, 0}};
    // The expected drive has no factor of 2, so a controller that wrongly used this second filter
    // would show up at once.
    set.zir.referenceFilter[1] = {{2, 0, 0}, {1, 0, 0}};
    COisControllerLoad controller("ControllerLoadX", nullptr);
    controller.setControlParams(set, nullptr);
    sNVMUpdateParams nvm{};
    nvm.resonanceFrequency = c.f;
    nvm.qualityFactor = c.q;
    nvm.extensionPresent = c.extension;
    nvm.viscoResonanceFrequency = c.alternativeF;
    nvm.viscoQualityFactor = c.alternativeQ;
    controller.updateControlParamsWithNVM(&nvm);
    // With the feed-forward enabled the controller asks its caller to step it through runBlocks.
    EXPECT_EQ(controller.queryUseRunBlocksStepMethod(), 1) << c.what;
    const double w = 2 * std::numbers::pi * c.usedF;
    // This is 1 / 0.001 in single precision, slightly under 1000.
    const double fs = 999.99994;
    double y1 = 0, y2 = 0;
    for (int k = 1; k <= 20; ++k) {
      // A quadratic reference keeps the position, rate and acceleration terms all active. At k =
      // 1, with 72 and 10, the newest sample is 10 and the older two are 0: the rate term is about
      // 1.1, the acceleration term about 48.9, and the drive 0.95 of their sum, about 47.5.
      const double r = 10.0 * k * k;
      const double y = r + 0.5 * y1;
      const double expected =
          0.95 * (y1 + fs * (y - y2) / 2 / (c.usedQ * w) + fs * fs * (y - 2 * y1 + y2) / (w * w));
      const float drive = controller.runBlocks(static_cast<float>(r), 0);
      EXPECT_NEAR(drive, expected, 1e-4 * std::fabs(expected) + 1e-3) << c.what << " step " << k;
      y2 = y1;
      y1 = y;
    }
  }
}

/// The temperature model is referred to the module's measurement: at that temperature it gives
/// the calibrated w and 1/(2Q); a change of at least the step moves w and zeta along the laws,
/// the temperature clamped to 0-70.
TEST(COisControllerLoad, TemperatureModelStartsAtTheCalibrationAndFollowsItsLaws) {
  sTilvarControllerParams set = AdaptationSet({}, false);
  set.observer[0].secondFrequency = 0;
  set.lqi[0].integralGain = 0;
  set.zir.enable = 1;
  set.zir.gain = 1;
  set.zir.temperatureModel = 1;
  set.zir.referenceFilter[0] = {{1, 0, 0}, {1, 0, 0}};
  // Elements 1 and 2 are the linear and quadratic slopes of w, and element 4 is the linear slope
  // of zeta. Element 22 is the temperature from which the difference is counted, so 40 degrees
  // gives 10.
  float* law = set.zir.temperatureLaw;
  law[0] = 123;  // The offsets are replaced.
  law[1] = 20;
  law[2] = 0.5f;
  law[3] = 7;
  law[4] = 0.001f;
  law[16] = 400;
  law[17] = 0.02f;
  law[22] = 30;
  // A change below 1 degree is ignored, so going from 40 to 40.5 must leave the difference at 10.
  set.zir.recomputeStep = 1;
  COisControllerLoad controller("ControllerLoadX", nullptr);
  controller.setControlParams(set, nullptr);
  sNVMUpdateParams nvm{};
  nvm.resonanceFrequency = 72;
  nvm.qualityFactor = 10;
  nvm.viscoElasticTerms = 2;
  // The module was measured at 40 degrees, a difference of 10. The closed form below subtracts the
  // laws' values at 10, so that this temperature gives back exactly the calibrated w and zeta = 1
  // / (2 x 10) = 0.05.
  nvm.viscoTemperature = 40;
  controller.updateControlParamsWithNVM(&nvm);

  const double w0 = 2 * std::numbers::pi * 72;
  const double fs = 999.99994;
  struct Phase {
    float temperature;  // Given before the phase's steps.
    double dT;          // Clamped, from the reference.
  };
  // The sample history and the step count carry on across the phases: a new temperature changes
  // the coefficients but does not restart the differences.
  double y1 = 0, y2 = 0;
  double w = w0, zeta = 0.05;
  int k = 0;
  for (const Phase phase : {Phase{40, 10}, Phase{40.5f, 10}, Phase{50, 20}, Phase{90, 40}}) {
    controller.updateTemperatureModel(phase.temperature);
    // At 50 degrees w rises by 20 x 10 + 0.5 x 300 = 350 and zeta is 0.06. At 90, clamped to 70,
    // the difference is 40, w rises by 600 + 750 = 1350 and zeta is 0.08.
    w = w0 + 20 * (phase.dT - 10) + 0.5 * (phase.dT * phase.dT - 100);
    zeta = 0.05 + 0.001 * (phase.dT - 10);
    for (int step = 0; step < 5; ++step, ++k) {
      const double y = 10.0 * k * k;
      const double expected =
          y1 + 2 * zeta / w * fs * (y - y2) / 2 + fs * fs * (y - 2 * y1 + y2) / (w * w);
      const float drive = controller.runBlocks(static_cast<float>(y), 0);
      EXPECT_NEAR(drive, expected, 1e-4 * std::fabs(expected) + 1e-3)
          << phase.temperature << " step " << k;
      y2 = y1;
      y1 = y;
    }
  }
}

// The logger takes a plain function, which cannot carry a capture, so the destination is shared
// through this pointer. Null turns the capture off.
std::string* capturedLog = nullptr;

int CaptureLog(const char* format, va_list arguments) {
  char line[512];
  // A message longer than 511 characters is cut in the captured text, while the returned length is
  // still that of the whole message.
  const int length = std::vsnprintf(line, sizeof(line), format, arguments);
  if (capturedLog != nullptr) *capturedLog += line;
  return length;
}

/// Adapting without a record: the initialisations of the enabled paths say so and nothing is
/// adapted or made ready.
TEST(COisControllerLoad, AdaptingWithoutARecordLogsFromTheInitialisations) {
  std::string text;
  capturedLog = &text;
  {
    // Declared before the controller and therefore destroyed after it. The inner scope ends both
    // before the pointer is cleared, so a message logged during their destruction would still find
    // a live string.
    CLogger logger(&CaptureLog, &std::vsnprintf);
    sTilvarControllerParams set = AdaptationSet({1, 1, 1, 1, 1, 0, 0}, true);
    set.dob.enable = 1;
    COisControllerLoad controller("ControllerLoadX", nullptr);
    controller.setControlParams(set, nullptr);
    controller.updateControlParamsWithNVM(nullptr);
    EXPECT_NE(text.find("ControllerLoadX: initializeDOB: Invalid NULL param"), std::string::npos)
        << text;
    // The modes ask for the calibrated values, but without a record the set's own 70 stays. Unlike
    // an adaptation while running, this case is only logged and raises no flag.
    EXPECT_EQ(controller.getObserver().firstFrequency, 70);
    EXPECT_EQ(controller.getCallFlags(), 0u);
    EXPECT_EQ(controller.getStatusFlags(), 0u);
  }
  capturedLog = nullptr;
}

}  // namespace
