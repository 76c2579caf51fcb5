// The ROHM closed-loop focus drivers through the driver test image, judged by the chip model: the
// ROHM64305 probed, calibrated from the synthetic module's record, reset, and its lens estimated
// at three positions; the coil measured on the 1001st estimate; the probes on an empty bus.
#include <bit>
#include <cmath>
#include <cstdint>

#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/drivers/ois_interaction_case.h"
#include "rig/devices/camera/chips/rohm_aps/rohm_aps_chip.h"

namespace {

using namespace std::chrono_literals;
using RohmAps = drv_test::DriverScenario;
using rig::camera::RohmApsChip;

constexpr double kQ8 = 256.0;
constexpr uint64_t kCalibrationTemp = 25 * 256;

int32_t Signed(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

/// The stabiliser's interaction with the focus estimate, worked in double from the records'
/// fields: fields 1-5 move from the wide record toward the tele one by t, cut toward zero, only
/// for the two option bytes that ask for it; the drive terms always come from the wide record.
double Interaction(uint8_t option, double t) {
  const rohm_test::OisInteractionCase& c = rohm_test::kOisInteraction;
  double e[6] = {};
  for (int i = 0; i < 5; ++i) {
    const double wide = c.wide[i + 1];
    e[i + 1] =
        option == 0xFD || option == 0xF8 ? std::trunc(t * (c.tele[i + 1] - wide) + wide) : wide;
  }
  const double x = c.x, y = c.y;
  return (e[1] * x + e[3] * y) / 256 + (e[2] * x * x + e[4] * x * y + e[5] * y * y +
                                        c.wide[6] * double(c.b1) + c.wide[7] * double(c.b2)) /
                                           32768;
}

TEST_F(RohmAps, TheStabiliserInteractionBlendsItsTwoSetsOnlyForTheInterpolatingOptions) {
  RohmApsChip chip(board, rig::camera::kROHM64305Kind5);
  chip.Attach(camera.i2c_bus(0));
  Boot();
  ASSERT_EQ(Step("rhprobe", 0, 0), 0x64305u);
  struct Case {
    uint8_t option;
    uint64_t factor;  ///< 1/256
  };
  // 0x04 has the interpolation bit that the other estimate reads, yet is not one of the two bytes.
  for (const Case c : {Case{0xFD, 128}, Case{0xF8, 192}, Case{0xFD, 0}, Case{0xF8, 256},
                       Case{0x04, 128}, Case{0x00, 128}}) {
    const float offset =
        std::bit_cast<float>(static_cast<uint32_t>(Step("rhinter", c.option, c.factor)));
    const double expected = Interaction(c.option, c.factor / 256.0);
    EXPECT_NEAR(offset, expected, 1e-5 * std::abs(expected))
        << std::hex << int{c.option} << " t " << std::dec << c.factor;
  }
  // Worked by hand at t = 0.5: the fields become 0, 200, 49, 0, 77 (-0.5 and 49.5 cut toward 0).
  EXPECT_NEAR(
      Interaction(0xFD, 0.5),
      (49 * -2.25) / 256 + (200 * 2.25 + 77 * 5.0625 + 1000 * 100.0 + -2000 * -50.0) / 32768,
      1e-12);
}

TEST_F(RohmAps, AKind5Rohm64305IsFoundCalibratedResetAndEstimatesItsLens) {
  RohmApsChip chip(board, rig::camera::kROHM64305Kind5);
  chip.Attach(camera.i2c_bus(0));
  Boot();
  const uint64_t errors = Step("errors", 0);
  EXPECT_EQ(Step("rhprobe", 0, 0), 0x64305u);
  EXPECT_EQ(chip.frameReads(), 1u) << "the sensor face answers first";
  EXPECT_TRUE(chip.writes().empty()) << "the probe does not reset";
  EXPECT_EQ(Step("errors", 0), errors);

  EXPECT_EQ(Step("rhcal"), 0u);
  EXPECT_EQ(Step("rhreset"), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(chip.reg(rohm_aps::reg::kDrive), 0x0400);
  EXPECT_EQ(chip.writes().front().reg, rohm_aps::reg::kRingingControl);
  EXPECT_EQ(chip.writes().front().value, rohm_aps::kRingingOn);
  EXPECT_EQ(chip.reg(rohm_aps::reg::kBias), 0x0123 | 0x4000);
  EXPECT_EQ(chip.reg(rohm_aps::reg::kFrontEndOffset), 0x0456);
  EXPECT_EQ(chip.reg(rohm_aps::reg::kFrontEndOffsetC), 0x0789);
  EXPECT_EQ(chip.reg(rohm_aps::reg::kRingingFilter), 0x027D) << "80 Hz";
  EXPECT_EQ(chip.reg(rohm_aps::reg::kSetup41), 0x0428);

  unsigned estimates = 0;
  for (const double um : {30.0, 110.0, 190.0}) {
    chip.HoldLens(um);
    EXPECT_EQ(Step("rhread", kCalibrationTemp), 0u);
    EXPECT_NEAR(Signed(Step("rhest", 1, 0)) / kQ8, um, 0.05) << um;
    ++estimates;
  }
  EXPECT_EQ(chip.coilReads(), 0u);
  (void)Step("rhest", 1000 - estimates, 0);
  EXPECT_EQ(chip.coilReads(), 0u) << "not within the first thousand";
  (void)Step("rhest", 1, 0);
  EXPECT_EQ(chip.coilReads(), 1u) << "the 1001st";
  (void)Step("rhest", 1, 0);
  EXPECT_EQ(chip.coilReads(), 1u);

  chip.SetTemperature(45.0);
  const unsigned frames = chip.frameReads();
  (void)Step("rhest", 2, 1);
  EXPECT_EQ(chip.coilReads(), 3u) << "every forced call";
  EXPECT_EQ(chip.frameReads(), frames + 2);
  EXPECT_NEAR(Signed(Step("rhcoil")) / 65536.0, 45.0, 1.5);
}

TEST_F(RohmAps, AtTemperatureTheDriftComesOffTheEstimate) {
  RohmApsChip chip(board, rig::camera::kROHM64305Kind9);
  chip.Attach(camera.i2c_bus(0));
  Boot();
  ASSERT_EQ(Step("rhprobe", 0, 0), 0x64305u);
  (void)Step("rhcal");
  EXPECT_EQ(Step("rhreset"), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(chip.reg(rohm_aps::reg::kKind9Setup), 0x0400);
  EXPECT_EQ(chip.reg(rohm_aps::reg::kSetup41), 0x00FF);
  chip.SetTemperature(55.0);
  for (const double um : {40.0, 150.0, 260.0}) {
    chip.HoldLens(um);
    (void)Step("rhread", 55 * 256);
    EXPECT_NEAR(Signed(Step("rhest", 1, 0)) / kQ8, um, 0.05) << um;
  }
}

TEST_F(RohmAps, TheOpenLoopModelPredictsWhereTheLensSettles) {
  RohmApsChip chip(board, rig::camera::kROHM64305Kind5);
  chip.Attach(camera.i2c_bus(0));
  Boot();
  ASSERT_EQ(Step("rhprobe", 0, 0), 0x64305u);
  (void)Step("rhcal");
  (void)Step("rhreset");
  (void)Step("rhstby", 0);
  for (const double g : {1.0, -1.0}) {
    chip.SetGravity(g);
    (void)Step("rhgrav", static_cast<uint64_t>(static_cast<int64_t>(g * 256)), 0);
    (void)Step("rhol", static_cast<uint64_t>(120 * 256));
    board.RunFor(40ms);
    // The move is linear about the neutral position; the model's prediction for the code it
    // wrote follows the calibrated cubic.
    EXPECT_NEAR(Signed(Step("rhpred", static_cast<uint64_t>(static_cast<int64_t>(g * 256)))) / kQ8,
                chip.lensUm(), 0.5)
        << g;
    EXPECT_NEAR(chip.lensUm(), 120.0, 12.0) << g;
  }
}

TEST_F(RohmAps, ARohm64303EstimatesFromItsTwoSensorTables) {
  RohmApsChip chip(board, rig::camera::kROHM64303);
  chip.Attach(camera.i2c_bus(0));
  Boot();
  const uint64_t errors = Step("errors", 0);
  ASSERT_EQ(Step("rhprobe", 0, 1), 0x64303u);
  EXPECT_EQ(Step("errors", 0), errors);
  board.RunFor(2ms);
  EXPECT_EQ(chip.reg(rohm_aps::reg::kRingingControl), rohm_aps::kRingingOn) << "reset at probe";
  EXPECT_EQ(chip.reg(rohm_aps::reg::kDrive), 0x0400);
  (void)Step("rhcal");
  for (const double um : {20.0, 80.0, 140.0}) {
    chip.HoldLens(um);
    (void)Step("rhread", kCalibrationTemp);
    EXPECT_NEAR(Signed(Step("rhest", 1, 0)) / kQ8, um, 0.1) << um;
  }
}

TEST_F(RohmAps, OnAnEmptyBusBothProbesFailAtTheSensorAndTakeBackTheirErrors) {
  Boot();
  const uint64_t errors = Step("errors", 0);
  EXPECT_EQ(Step("rhprobe", 0, 0), 0u);
  EXPECT_EQ(Step("rhprobe", 0, 1), 0u);
  EXPECT_EQ(Step("errors", 0), errors);
}

}  // namespace
