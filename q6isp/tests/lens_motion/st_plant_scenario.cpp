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

/// The loop step's frame statistics of a stabiliser held still by the host in the manual mode: the
/// radius of every sample of the frame is the model's, in its histogram bin, and the frame's
/// status says the reads were served (bit 0), the target inside the stops (bit 1 clear) and
/// whether a drive is saturated (bit 2: without boost the chip's driver takes more than 783
/// codes on a coil as saturation).
TEST_F(PlantIdentification, TheFramesStatisticsHoldTheRadiusTheLensRestsAt) {
  ASSERT_EQ(Step("lcmeta", 0, 51, 1), 0u) << "the stabiliser statistics on";
  const auto um = [](double value) {
    return static_cast<uint64_t>(static_cast<uint32_t>(std::lround(value * 256)));
  };
  const auto& b = module.positionPerDrive;  // µm per drive code, [axis][coil].
  const double det = b[0][0] * b[1][1] - b[0][1] * b[1][0];
  struct Case {
    double x, y;  // µm
  };
  for (const Case c : {Case{30, 40}, Case{60, 80}, Case{-70, 20}}) {
    ASSERT_EQ(Step("stpmove", um(c.x), um(c.y)), 0u);
    (void)Step("stploop", 300, 0);  // settled: 10 decay times of the resonance
    ASSERT_EQ(Step("stpframe", 1), 0u);
    ASSERT_EQ(Step("stpframe", 0), 0u);
    (void)Step("stploop", 100, 0);
    const auto position = chip.Position();
    const double radius = std::hypot(position.x, position.y);
    ASSERT_EQ(Step("stpframe", 1), 0u);
    EXPECT_NEAR(Word(Step("stphword", 0, 16)), radius, 0.05) << "radiusMax " << c.x;
    EXPECT_NEAR(Word(Step("stphword", 0, 20)), radius, 0.05) << "radiusMin " << c.x;
    const uint64_t bin = radius < 90 ? 0 : radius < 110 ? 1 : radius < 130 ? 2 : 3;
    for (uint64_t k = 0; k < 6; ++k) {
      EXPECT_EQ(Step("stphword", 0, 28 + 4 * k), k == bin ? 100u : 0u) << c.x << " bin " << k;
    }
    // The coils' drives that hold the lens there.
    const double driveX = (b[1][1] * c.x - b[0][1] * c.y) / det;
    const double driveY = (b[0][0] * c.y - b[1][0] * c.x) / det;
    const bool saturated = std::fabs(driveX) > 783 || std::fabs(driveY) > 783;
    EXPECT_EQ(Step("stphword", 1, 424) & 7u, saturated ? 5u : 1u)
        << "frame status " << c.x << " drives " << driveX << ", " << driveY;
    EXPECT_EQ(Step("stphword", 1, 464), 0u) << "loop word: no boost";
  }
}

}  // namespace
