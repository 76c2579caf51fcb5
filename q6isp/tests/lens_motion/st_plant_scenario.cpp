// The stabiliser's plant identification on an AD5844 whose stabiliser axes are resonances of
// 80 Hz, Q 8 and unit gain (the module's reference), judged by the plant's own figures and by
// FFTW's transform of the impulse response that the driver took.
#include <bit>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fftw3.h>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using Axis = rig::camera::Ad584xChip::Axis;

constexpr double kF0 = 80, kQ = 8;

float Word(uint64_t step) { return std::bit_cast<float>(static_cast<uint32_t>(step)); }

class PlantIdentification : public lens_motion::LensMotionScenario {
 protected:
  void SetUp() override {
    chip.Attach(camera.i2c_bus(0));
    for (const Axis axis : {Axis::kX, Axis::kY}) {
      chip.SetPlant(axis, {.f0Hz = kF0, .q = kQ, .gain = 1.0, .sagUmPerG = 0.0});
    }
    Boot();
    ASSERT_NE(Step(DriverMaker(), 0), 0u);
  }
  /// Calibrations reach channel 0's driver through the lens controller's commands.
  virtual const char* DriverMaker() const { return "stplcdrv"; }
  float Field(uint64_t offset) { return Word(Step("stpword", offset)); }

  rig::camera::Ad584xModule module{};
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, false, module};
};

TEST_F(PlantIdentification, MeasuresThePlantsResonanceAndTrackingGain) {
  EXPECT_EQ(Step("stpident"), 0u);
  // |G(j 2π 10 Hz)| of the resonance.
  const double r = 10 / kF0;
  const double gain10 = 1 / std::sqrt((1 - r * r) * (1 - r * r) + (r / kQ) * (r / kQ));
  // The refinement takes the frequency where Re of the sampled impulse response's transform
  // crosses 0. The transform dates each difference of two samples to the earlier of them, half a
  // sample early, which moves the crossing up by f0 ωT / 4Q: 81.26 Hz here (the resonance's exact
  // step response sampled every 1 ms gives 81.23 Hz through the same estimate), not 80.
  const double lag = kF0 * (2 * M_PI * kF0 * 0.001) / (4 * kQ);
  for (const uint64_t base : {4u, 16u}) {
    EXPECT_NEAR(Field(base), (kF0 + lag) * 256, 128) << base;
    EXPECT_NEAR(Field(base + 4), kQ * 256, 205) << base;
    EXPECT_NEAR(Field(base + 8), gain10 * 256, 0.02 * gain10 * 256) << base;
  }
  EXPECT_EQ(Step("stpword", 64), 0u) << "failureFlags";
  // The module's serial number at byte 44, 17 characters and the terminator.
  char serial[20] = {};
  for (uint64_t i = 0; i < 20; i += 4) {
    const uint32_t word = static_cast<uint32_t>(Step("stpword", 44 + i));
    std::memcpy(serial + i, &word, 4);
  }
  EXPECT_STREQ(serial, "ST0123456789ABCDE");

  // Each axis's 41 bins against FFTW over 4096 points of [0, h[0..397], 0, ...].
  for (uint64_t axis = 0; axis < 2; ++axis) {
    std::vector<double> input(4096, 0.0);
    for (uint64_t n = 0; n < 398; ++n) input[n + 1] = Word(Step("stph", axis, n));
    const int first = static_cast<int32_t>(Step("stph", axis, 398));
    std::vector<fftw_complex> output(4096 / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(4096, input.data(), output.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    for (uint64_t m = 0; m < 41; ++m) {
      const auto& expected = output[static_cast<size_t>(first) + m];
      const double re = std::bit_cast<double>(Step("stpbin", axis, m, 0));
      const double im = std::bit_cast<double>(Step("stpbin", axis, m, 1));
      const double scale = std::hypot(expected[0], expected[1]);
      EXPECT_NEAR(re, expected[0], 1e-4 * scale) << axis << " " << m;
      EXPECT_NEAR(im, expected[1], 1e-4 * scale) << axis << " " << m;
    }
  }
}

/// 1.5 g in the motion records that the check after the step capture examines: the result is the
/// shake flag alone.
TEST_F(PlantIdentification, AShakeDuringTheStepCaptureAbortsWithTheShakeFlagAlone) {
  ASSERT_EQ(Step("stpshake", 1500), 0u);
  EXPECT_EQ(Step("stpident"), 0x80u);
  for (uint64_t offset = 0; offset < 64; offset += 4)
    EXPECT_EQ(Step("stpword", offset), 0u) << offset;
}

/// Each axis driven outward until a drive passes 1020 rests where the chip's full drive of 1023
/// puts it, the other axis held at 0 by the other coil (the module's drive matrix).
TEST_F(PlantIdentification, EndStopsLieWhereTheDrivesSaturate) {
  EXPECT_EQ(Step("stpstop"), 0u);
  const auto& b = module.positionPerDrive;  // µm per drive code, [axis][coil].
  const double full = 1023;
  // +X: coil x at full drive, coil y cancelling the cross term on y; +Y likewise.
  const double xStop = b[0][0] * full + b[0][1] * (-b[1][0] * full / b[1][1]);
  const double yStop = b[1][1] * full + b[1][0] * (-b[0][1] * full / b[0][0]);
  const double expected[4] = {xStop, -xStop, yStop, -yStop};
  for (uint64_t i = 0; i < 4; ++i) {
    const auto stop = static_cast<int32_t>(Step("stpsword", 4 + 4 * i));
    EXPECT_NEAR(stop, expected[i] * 256, 128) << i;
    // The deviation from the module's record is reported beside it.
    const auto delta = static_cast<int32_t>(Step("stpsword", 20 + 4 * i));
    EXPECT_LT(std::abs(delta), 25600) << i;
  }
}

/// A focus device whose two reference positions are still equal (its neutral-position work has not
/// run) gives the intrinsic calibration no scale for the focus position: the record keeps each
/// pass's own coefficients, which on this module (its focus sensor does not see the stabiliser)
/// are 0 within rounding, and the nine points' spread stays in bounds.
TEST_F(PlantIdentification, IntrinsicCalibrationWithoutAFocusScaleKeepsEachPassesCoefficients) {
  EXPECT_EQ(Step("stpintr"), 0u);
  for (uint64_t offset = 4; offset < 44; offset += 4) {
    const float coefficient = Word(Step("stpiword", offset));
    EXPECT_TRUE(std::isfinite(coefficient)) << offset;
    EXPECT_LT(std::fabs(coefficient), 1e-9f) << offset;
  }
  char serial[20] = {};
  for (uint64_t i = 0; i < 20; i += 4) {
    const uint32_t word = static_cast<uint32_t>(Step("stpiword", 60 + i));
    std::memcpy(serial + i, &word, 4);
  }
  EXPECT_STREQ(serial, "ST0123456789ABCDE");
}

/// The chip's over-temperature silences all its Hall sensors: the loop step, run on each completed
/// read, sees every sensor at 0, the chip's status confirms it, and both loops go to their backup
/// and safe modes once, the chip restarted.
class LoopStep : public PlantIdentification {
 protected:
  /// The loop step is run by the harness alone, on a driver the lens controller does not tick.
  const char* DriverMaker() const override { return "stpdrv"; }
};

TEST_F(LoopStep, AThermalShutdownForcesTheBackupModesOnce) {
  (void)Step("stploop", 50, 1);
  EXPECT_EQ(Step("stptsd"), 0u);
  EXPECT_EQ(log().find("TSD condition detected"), std::string::npos);
  chip.ThermalShutdown();
  (void)Step("stploop", 5, 1);
  host.AwaitLog("DetectTSDEvent ************** TSD ************** All sensors zero");
  host.AwaitLog("I2CEventApsOis TSD condition detected, forcing backup modes! Occurance 0");
  EXPECT_EQ(Step("stptsd"), 1u);
  // Detection waits for the recovery: further steps enter the safe modes no more.
  (void)Step("stploop", 20, 1);
  EXPECT_EQ(Step("stptsd"), 1u);
}

}  // namespace
