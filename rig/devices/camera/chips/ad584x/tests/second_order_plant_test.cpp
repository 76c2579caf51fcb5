// The actuator plant against the textbook forms of a second-order system's step and frequency
// responses, and the AD5844's axes driven through it.
#include "rig/devices/camera/chips/second_order_plant.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace rig::camera {
namespace {

constexpr double kPi = std::numbers::pi;

/// The unit step response from rest, x(t) for each damping, in the forms of the textbooks.
double StepResponse(double f0, double q, double t) {
  // Q sets the branch: 8 gives zeta 0.0625 and rings, 0.5 gives 1 and is critical, 0.25 gives 2
  // and creeps.
  const double w0 = 2 * kPi * f0, zeta = 1 / (2 * q);
  if (zeta < 1) {
    const double root = std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * w0 * t) / root * std::sin(w0 * root * t + std::acos(zeta));
  }
  // The exact comparison works for Q 0.5, since 1 / (2 x 0.5) is exactly 1 in binary. The critical
  // case needs its own form because root above and p2 - p1 below would both be zero.
  if (zeta == 1) return 1 - (1 + w0 * t) * std::exp(-w0 * t);
  // The two real poles, both negative: for zeta 2 they are -0.268 w0 and -3.732 w0, so the slower
  // p1 governs the tail.
  const double p1 = -w0 * (zeta - std::sqrt(zeta * zeta - 1));
  const double p2 = -w0 * (zeta + std::sqrt(zeta * zeta - 1));
  return 1 - (p2 * std::exp(p1 * t) - p1 * std::exp(p2 * t)) / (p2 - p1);
}

// One plant takes 1 ms strides and its twin a hundred strides of 10 µs. Both must meet the closed
// form within 1e-9, which a plant that merely approximated the motion over a stride would miss.
TEST(SecondOrderPlant, StepResponsesMatchTheirClosedFormsAtAnyStride) {
  for (const double q : {8.0, 0.5, 0.25}) {
    SecondOrderPlant once({.f0Hz = 80, .q = q, .gain = 2, .sagUmPerG = 0});
    SecondOrderPlant often({.f0Hz = 80, .q = q, .gain = 2, .sagUmPerG = 0});
    for (int ms = 1; ms <= 40; ++ms) {
      once.Advance(once.RestFor(1.0, 0), 1e-3);
      for (int step = 0; step < 100; ++step) often.Advance(often.RestFor(1.0, 0), 1e-5);
      // The closed form is for unit gain; the plants' gain of 2 scales it.
      const double truth = 2 * StepResponse(80, q, ms * 1e-3);
      ASSERT_NEAR(once.position(), truth, 1e-9) << "Q " << q << " at " << ms << " ms";
      ASSERT_NEAR(often.position(), truth, 1e-9) << "Q " << q << " at " << ms << " ms";
    }
  }
}

TEST(SecondOrderPlant, OvershootsByTheDampingsPeakAtHalfADampedPeriod) {
  const double f0 = 80, q = 8, zeta = 1 / (2 * q);
  SecondOrderPlant plant({.f0Hz = f0, .q = q, .gain = 1, .sagUmPerG = 0});
  // Half a damped period is pi / (w0 sqrt(1 - zeta^2)), here about 6.26 ms.
  const double peak = kPi / (2 * kPi * f0 * std::sqrt(1 - zeta * zeta));
  plant.Advance(1.0, peak);
  // For Q 8 the peak is about 1.82 times the rest.
  EXPECT_NEAR(plant.position(), 1 + std::exp(-kPi * zeta / std::sqrt(1 - zeta * zeta)), 1e-12);
  // Zero velocity shows that this instant is the turning point and not just a moment when the
  // position passes the right value.
  EXPECT_NEAR(plant.velocity(), 0, 1e-9);
}

TEST(SecondOrderPlant, ASinusoidComesOutScaledByTheMagnitudeOfItsTransferFunction) {
  // 10 Hz through f0 80 Hz, Q 8: |H| = 1 / sqrt((1 - r^2)^2 + (r / Q)^2), r = 1/8.
  const double f = 10, r = f / 80;
  SecondOrderPlant plant({.f0Hz = 80, .q = 8, .gain = 1, .sagUmPerG = 0});
  const double step = 1e-5;
  double peak = 0;
  for (int n = 0; n < 200'000; ++n) {  // 2 s: the start has died away after the first.
    // The rest is held over each stride, so the sine is taken at the stride's middle; taking it at
    // the start would delay the input by half a stride.
    plant.Advance(std::sin(2 * kPi * f * (n + 0.5) * step), step);
    // The second half covers ten periods, so the peak is met. The start's ringing decays with a
    // time constant of about 32 ms and is gone by then.
    if (n >= 100'000) peak = std::max(peak, std::abs(plant.position()));
  }
  EXPECT_NEAR(peak, 1 / std::hypot(1 - r * r, r / 8), 2e-3);
}

TEST(SecondOrderPlant, GravitySagsTheRest) {
  SecondOrderPlant plant({.f0Hz = 80, .q = 8, .gain = 0.5, .sagUmPerG = -3});
  // 2 - 6 = -4: gain times drive plus sag times g. These values are exact in binary, so plain
  // equality holds.
  EXPECT_EQ(plant.RestFor(4, 2), 0.5 * 4 - 3 * 2);
}

class Ad584xPlantTest : public testing::Test {
 protected:
  // The fatal assertion leaves only this helper; the calling test goes on after it.
  void WriteRegister(uint8_t reg, uint16_t value) {
    ASSERT_TRUE(bus_.Start(static_cast<uint8_t>(chip_.address() << 1)));
    (void)bus_.Write(reg);
    (void)bus_.Write(static_cast<uint8_t>(value >> 8));
    (void)bus_.Write(static_cast<uint8_t>(value & 0xFF));
    bus_.Stop();
  }
  /// Hall A of the measurement frame.
  int Hall() {
    EXPECT_TRUE(bus_.Start(static_cast<uint8_t>((chip_.address() + 1) << 1 | 1)));
    std::vector<uint8_t> frame;
    for (size_t i = 0; i < ad584x::frame::kAD5844Length; ++i) frame.push_back(bus_.Read());
    bus_.Stop();
    // The top twelve bits of the frame's first two bytes; the low nibble of byte 1 belongs to the
    // next value.
    const int raw = frame[0] << 4 | frame[1] >> 4;
    // Sign extension from 12 bits: 3716 (0xE84) becomes -380.
    return raw >= 2048 ? raw - 4096 : raw;
  }
  static uint16_t Drive(int counts) { return static_cast<uint16_t>(counts) & 0x7FF; }

  Board board_;
  I2cBus bus_;
  // With 0.1 µm per drive count, 10 Hall counts per µm and no cross terms or offsets, the Hall
  // reading at rest equals the drive: 300 counts, 30 µm, 300 counts. It is declared before chip_,
  // which is built from it.
  Ad584xModule module_{.positionPerDrive{{{0.1, 0.0}, {0.0, 0.1}}},
                       .hallPerPosition{{{10.0, 0.0}, {0.0, 10.0}}},
                       .emCoupling{0, 0},
                       .neutralHall{0, 0}};
  Ad584xChip chip_{board_, kAD5844, false, module_};
  void SetUp() override { chip_.Attach(bus_); }
};

TEST_F(Ad584xPlantTest, AStabiliserAxisSwingsToItsDrivesPositionAndTheHallFollows) {
  chip_.SetPlant(Ad584xChip::Axis::kX, {.f0Hz = 80, .q = 8, .gain = 1, .sagUmPerG = 0});
  WriteRegister(ad584x::reg::kStabiliserDriveX, Drive(500));  // 50 um at rest
  EXPECT_EQ(chip_.Position().x, 0) << "it has not moved yet";
  for (const int ms : {2, 6, 30}) {
    // The listed times count from the board's start, so the time already run is taken off: the
    // second pass runs 6 - 2 = 4 ms.
    board_.RunFor(std::chrono::milliseconds(ms) - (board_.now() - Time::zero()));
    const double truth = 50 * StepResponse(80, 8, ms * 1e-3);
    EXPECT_NEAR(chip_.Position().x, truth, 1e-6) << ms;
    EXPECT_EQ(Hall(), std::lround(10 * truth)) << ms;
  }
  EXPECT_EQ(chip_.Position().y, 0) << "no plant, no drive";
  EXPECT_FALSE(chip_.driveSaturated());
  // The lowest value that 11 bits can hold, one step beyond the range of the drive.
  WriteRegister(ad584x::reg::kStabiliserDriveX, Drive(-1024));
  EXPECT_TRUE(chip_.driveSaturated()) << "held at -1023";
  EXPECT_EQ(chip_.stabiliserDrive()[0], -1023);
}

TEST_F(Ad584xPlantTest, AThermalShutdownStopsTheCoilsAndZeroesTheHallUntilTheStatusIsWritten) {
  WriteRegister(ad584x::reg::kStabiliserDriveX, Drive(300));
  // No plant is set here, so the axis takes its position at once and no board time has to pass.
  EXPECT_EQ(Hall(), 300);
  chip_.ThermalShutdown();
  EXPECT_EQ(Hall(), 0);
  EXPECT_EQ(chip_.Position().x, 0);
  WriteRegister(ad584x::reg::kStatus, 0);
  // The drive is not written again: its register kept the 300 through the shutdown.
  EXPECT_EQ(Hall(), 300);
}

TEST_F(Ad584xPlantTest, AShakenFocusPlantSwingsAboutItsRest) {
  chip_.SetPlant(Ad584xChip::Axis::kFocus, {.f0Hz = 80, .q = 8, .gain = 1, .sagUmPerG = 50});
  board_.RunFor(std::chrono::milliseconds(100));
  const double rest = chip_.Position().focus;
  EXPECT_NEAR(rest, module_.neutralUm, 1e-6) << "face up: no sag";
  chip_.Shake(1.2, 8);
  // Starting from the rest makes both extremes valid from the first sample on.
  double lowest = rest, highest = rest;
  // The last 200 ms are measured, more than one 125 ms period of the shake, so both a top and a
  // bottom fall inside.
  for (int ms = 0; ms < 500; ++ms) {
    board_.RunFor(std::chrono::milliseconds(1));
    if (ms < 300) continue;  // The ringing of the shake's start has died away (tau 32 ms).
    lowest = std::min(lowest, chip_.Position().focus);
    highest = std::max(highest, chip_.Position().focus);
  }
  // 8 Hz through 80 Hz: the sag's swing of 1.2 g x 50 um, scaled by |H(8 Hz)| about 1.01, felt
  // a millisecond at a time.
  EXPECT_NEAR(highest - rest, 60 * 1.0101, 1.5);
  EXPECT_NEAR(rest - lowest, 60 * 1.0101, 1.5);
}

}  // namespace
}  // namespace rig::camera
