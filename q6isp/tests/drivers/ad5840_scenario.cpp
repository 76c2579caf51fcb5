// The AD5840 and AD5841 drivers through the driver test image, on bus 0: the probes alone as the
// stabiliser probe table walks them, and each chip found, set up, focused and stabilised, judged
// by the chip model and its synthetic module.
#include <bit>
#include <cstdint>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad5840/ad5840_chip.h"

namespace {

using namespace std::chrono_literals;
using Ad5840 = drv_test::DriverScenario;
using rig::camera::Ad5840Chip;

// The steps return two results in one word, the first in the upper 32 bits and the second in the
// lower. The casts to int32_t bring back the sign, so a lower half of 0xFFFFFFFF reads as -1.
int32_t High(uint64_t pair) { return static_cast<int32_t>(pair >> 32); }
int32_t Low(uint64_t pair) { return static_cast<int32_t>(pair); }
// Step arguments are unsigned 64-bit words. A negative value is sign-extended here and the step
// narrows it back, so -1280 arrives as -1280.
uint64_t Signed(int64_t value) { return static_cast<uint64_t>(value); }
// Floats travel as their raw bit pattern, not as a converted number; the calibration step casts
// the low 32 bits back.
uint64_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

/// The addresses of the transactions that bus 0 carried since `from`.
std::vector<uint8_t> Addressed(rig::CameraBoard& camera, size_t from) {
  std::vector<uint8_t> addresses;
  const auto& log = camera.i2c(0).log();
  for (size_t i = from; i < log.size(); ++i) {
    // The first entry's low byte is the address byte, with the read/write flag in bit 0. Dropping
    // that bit makes 0x1C and 0x1D both 0x0E.
    addresses.push_back(static_cast<uint8_t>((log[i].entries.at(0) & 0xFF) >> 1));
  }
  return addresses;
}

TEST_F(Ad5840, OnAnEmptyBusBothProbesReadOnceAndTheAD5841sErrorStaysCounted) {
  Boot();
  const uint64_t errors = Step("errors", 0);
  // Taken after Boot, so that only the probes' own transactions are compared below.
  const size_t from = camera.i2c(0).log().size();
  // A probe that finds nothing leaves the step file without a driver, so no step that uses one may
  // follow here.
  EXPECT_EQ(Step("a58probe", 0, 0), 0u);
  EXPECT_EQ(Addressed(camera, from), (std::vector<uint8_t>{0x0E, 0x0E}));
  EXPECT_EQ(Step("errors", 0), errors + 1);
}

TEST_F(Ad5840, AnAD5841IsFoundResetFocusedAndFindsItsStabiliserWithItsCalibration) {
  Ad5840Chip chip(board, rig::camera::kAD5841, rig::camera::kAD5841Module);
  chip.Attach(camera.i2c_bus(0));
  Boot();
  const uint64_t errors = Step("errors", 0);
  EXPECT_EQ(Step("a58probe", 0, 0), 0x5841u) << "the AD5841's probe first";
  // With the AD5841 found first, the AD5840's probe is not run, and the error count stays where it
  // was.
  EXPECT_EQ(Step("errors", 0), errors);
  board.RunFor(2ms);
  ASSERT_FALSE(chip.writes().empty());
  EXPECT_EQ(chip.writes().front().reg, 0x02);
  EXPECT_EQ(chip.writes().front().value, 0x0100);
  EXPECT_EQ(chip.reg(0x0C), 0x0274) << "the construction ARC word";
  EXPECT_EQ(chip.reg(0x12), 0x1010);

  // The module's calibration, for the new calculation.
  const auto& values = rig::camera::kAD5841Calibration;
  // Field 0 must come first: it replaces the whole pending record with the driver's own
  // calibration and then sets the flags. Fields 1 to 7 change only that pending copy, and the
  // driver gets it at field 8.
  EXPECT_EQ(Step("a58cal", 0, 1 << 3), 0u);
  Step("a58cal", 1, values.hToMicrons[0], values.hToMicrons[1]);
  Step("a58cal", 2, Signed(values.emCoupling[0]), Signed(values.emCoupling[1]));
  Step("a58cal", 3, Signed(values.neutralHallPosition[0]), Signed(values.neutralHallPosition[1]));
  Step("a58cal", 4, values.micronsToB[0], values.micronsToB[1]);
  Step("a58cal", 5, Bits(values.radiansFromXtoH[0]), Bits(values.radiansFromXtoH[1]));
  Step("a58cal", 6, Bits(values.radiansFromXtoB[0]), Bits(values.radiansFromXtoB[1]));
  Step("a58cal", 7, 0x10);
  EXPECT_EQ(Step("a58cal", 8), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(chip.reg(0x0C), 0x029F) << "actuator type 1";

  EXPECT_EQ(Step("a58stby", 0), 0u);
  EXPECT_EQ(Step("a58move", 192), 0u);
  board.RunFor(1ms);
  // Position 192 lands on DAC 768. The drive is twice the DAC less 1024, here 512.
  EXPECT_EQ(chip.focusDrive(), 768 * 2 - 1024);

  // Targets are in 1/256 µm: 2560 is 10 µm and -1280 is -5 µm. The position implied by the drive
  // must match the model within 0.05 µm, the measured one within 0.5 µm.
  for (const auto [x, y] : {std::pair{2560, -1280}, {-10240, 7680}, {0, 12800}}) {
    const uint64_t implied = Step("a58ois", Signed(x), Signed(y));
    board.RunFor(1ms);
    const auto truth = chip.stabiliserUm();
    EXPECT_NEAR(High(implied) / 256.0, truth[0], 0.05) << x << ", " << y;
    EXPECT_NEAR(Low(implied) / 256.0, truth[1], 0.05) << x << ", " << y;
    const uint64_t position = Step("a58read");
    EXPECT_NEAR(High(position) / 256.0, truth[0], 0.5) << x << ", " << y;
    EXPECT_NEAR(Low(position) / 256.0, truth[1], 0.5) << x << ", " << y;
  }
  EXPECT_EQ(chip.frameReads().back(), 3u);
  EXPECT_EQ(chip.driveFrameMode(), 2u);

  chip.SetTemperature(24.228);  // raw 2128
  // The driver reports whole degrees through an unsigned short, so 24.228 is expected as 24.
  EXPECT_EQ(High(Step("a58temp")), 24) << "(2128 - 1953.76) / 7.1917";

  EXPECT_GT(Step("a58info"), 0u);
  const size_t dump = log().find("CAutoFocusAD5841::Ois Calibration Data: \n");
  ASSERT_NE(dump, std::string::npos);
  for (const char* line : {"tilvar drive limit in DAC counts = 0x7fe\n",
                           "TilvarVideo hardStopPX/NX", "Boost Scaling = 0.666667\n",
                           "Using new calculation = 1\n", "Focus Actuator ID = 0x10\n"}) {
    // The search starts at the dump's heading, so an earlier log line cannot satisfy it. The order
    // of the lines is not checked.
    EXPECT_NE(log().find(line, dump), std::string::npos) << line;
  }
}

TEST_F(Ad5840, AnAD5840MovesItsFocusWithinTheTravelThatGravityLeaves) {
  Ad5840Chip chip(board, rig::camera::kAD5840, rig::camera::kAD5840DefaultModule);
  chip.Attach(camera.i2c_bus(0));
  Boot();
  const size_t from = camera.i2c(0).log().size();
  EXPECT_EQ(Step("a58probe", 0, 0), 0x5840u);
  const auto addresses = Addressed(camera, from);
  ASSERT_GE(addresses.size(), 3u);
  EXPECT_EQ(addresses[0], 0x0E) << "the AD5841's revision read";

  EXPECT_EQ(Step("a58move", 128), 0u);
  board.RunFor(1ms);
  // 530 * 2 - 1024 = 36, which is 0x0024.
  EXPECT_EQ(chip.reg(0x0D), 0x0024) << "DAC 530";
  EXPECT_EQ(chip.reg(0x0A), 0x0268);

  EXPECT_EQ(Step("a58lim", 267, 792), 0u);
  struct Case {
    int gz;  ///< 1/256 g.
    int low, high;
  };
  // At 0 g the travel is centred between the limits, (325 + 734) / 2 = 529.5. At 1 g either way it
  // shifts by nearly 60 counts: -1 g brings its low end to the minimum of 267, +1 g its high end
  // to 790, just under 792.
  for (const Case c : {Case{0, 325, 734}, Case{256, 383, 790}, Case{-256, 267, 676}}) {
    // The second argument asks for no move, so the moves to 0 and 255 below are what bring the
    // focus to the new ends.
    EXPECT_EQ(Step("a58grav", Signed(c.gz), 0), 0u);
    Step("a58move", 0);
    board.RunFor(1ms);
    // Turns the drive back into DAC counts: -374 gives 325.
    EXPECT_EQ((chip.focusDrive() + 1024) / 2, c.low) << c.gz;
    Step("a58move", 255);
    board.RunFor(1ms);
    EXPECT_EQ((chip.focusDrive() + 1024) / 2, c.high) << c.gz;
  }

  const uint64_t implied = Step("a58ois", 2560, 0);
  board.RunFor(1ms);
  EXPECT_EQ(chip.driveFrames().back(), (std::vector<uint8_t>{0x3F, 0x89, 0x88}));
  // The step returns what the drive implies, not what was asked: 2548 / 256 is about 9.95 µm for a
  // request of 10 µm.
  EXPECT_EQ(High(implied), 2548);
  EXPECT_EQ(Low(implied), 1);
  const auto truth = chip.stabiliserUm();
  const uint64_t position = Step("a58read");
  EXPECT_NEAR(High(position) / 256.0, truth[0], 0.5);
  EXPECT_NEAR(Low(position) / 256.0, truth[1], 0.5);

  EXPECT_EQ(Step("a58stby", 0), 0u);
  // The upper half is the result of InfinityToStandby, 1, and the lower half the delay it reports.
  EXPECT_EQ(Step("a58park"), uint64_t{1} << 32 | 33333000u);
  board.RunFor(1ms);
  EXPECT_EQ(chip.focusDrive(), 0) << "parked at mid-scale";
}

TEST_F(Ad5840, AnEarlyAD5840IsLeftUnconfiguredAndTakesItsFocusSignApart) {
  Ad5840Chip chip(board, rig::camera::kAD5840, rig::camera::kAD5840DefaultModule);
  chip.SetRevision(1);
  chip.Attach(camera.i2c_bus(0));
  Boot();
  EXPECT_EQ(Step("a58probe", 0, 0), 0x5840u) << "revision 1 passes the AD5841's probe, not its id";
  board.RunFor(2ms);
  EXPECT_NE(log().find("ERROR: deprecated hardware.  This device is not supported \n"),
            std::string::npos);
  EXPECT_EQ(chip.reg(0x08), 0u) << "not configured";
  EXPECT_EQ(chip.reg(0x0A), 0u);

  // Focus limits 267..792: DAC 267 is code -490, DAC 790 code 556; 10 bits and the sign apart.
  struct Case {
    uint64_t position;
    uint16_t sign, magnitude;
    int16_t drive;
  };
  for (const Case c : {Case{0, 0x00FF, 0x216, -490}, Case{255, 0x0000, 0x22C, 556}}) {
    EXPECT_EQ(Step("a58move", c.position), 0u);
    board.RunFor(1ms);
    EXPECT_EQ(chip.reg(0x0F), c.sign) << c.position;
    // Register 0x0D takes the low ten bits of the code and 0x0F its sign. -490 becomes 1024 - 490
    // = 534, or 0x216, with 0x00FF; 556 is 0x22C with 0.
    EXPECT_EQ(chip.reg(0x0D), c.magnitude) << c.position;
    EXPECT_EQ(chip.focusDrive(), c.drive) << c.position;
  }

  (void)Step("a58ois", 2560, 0);
  board.RunFor(1ms);
  EXPECT_TRUE(chip.driveFrames().empty()) << "no drive frames for an early chip";
}

}  // namespace
