// The test image itself: its buses on boards 174 and 224, a chip model placed on board 174's
// channels that answers only behind its rails as the image's GPIO map switches them, and a channel
// without a sensor table that probes nothing.
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/storage/module_eeprom.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::RegisterPreset;
using rig::camera::sensors::SensorDescription;
using rig::camera::sensors::SensorModel;

// Distinct nonzero bytes, so reading 0x03 or 0x43 shows both that the chip answered and which
// register it returned.
constexpr RegisterPreset kIdentity[] = {{0x0000, 0x03}, {0x0001, 0x43}};
constexpr SensorDescription kChip{
    .name = "identity only", .presets = kIdentity, .aux = {.base = 0x05E0}};

class Board174 : public modules_test::ModuleScenario {};

// The base fixture takes the board number, so the image boots as board 224; Board174 relies on the
// base's default instead.
class Board224 : public modules_test::ModuleScenario {
 protected:
  Board224() : ModuleScenario(224) {}
};

TEST_F(Board174, TheBusStepsReachAChipOnEachWiredBus) {
  // Both chips sit at device address 0x10, and only the bus tells them apart. The different bytes
  // at 0x0000 show which one a step reached.
  rig::I2cRegisterChip chips[2] = {rig::I2cRegisterChip(2), rig::I2cRegisterChip(2)};
  camera.i2c_bus(0).Attach(0x10, chips[0]);
  camera.i2c_bus(2).Attach(0x10, chips[1]);
  chips[0][0x0000] = 0x03;
  chips[1][0x0000] = 0x54;
  Boot();
  // The step returns the bus result << 8 | the byte, so equality with 0x03 also requires a result
  // of 0.
  EXPECT_EQ(Step("regread", 0, 0x10, 0x0000), 0x03u);
  EXPECT_EQ(Step("regread", 2, 0x10, 0x0000), 0x54u);
  // The step splits its last argument: 0x0100 << 8 | 0x01 is 0x010001, whose low byte 0x01 is the
  // value and whose upper part 0x0100 is the register.
  EXPECT_EQ(Step("regwrite", 2, 0x10, 0x0100 << 8 | 0x01), 0u);
  EXPECT_EQ(chips[1][0x0100], 0x01);
  // Shifting the data byte away leaves only the bus result, which is nonzero when the transfer
  // failed.
  EXPECT_NE(Step("regread", 0, 0x11, 0x0000) >> 8, 0u) << "nobody at 0x11";
}

TEST_F(Board174, APlacedChipAnswersOnlyWhileTheImageHasItsRailsOn) {
  // Both models share one description, so only the bus and the rails distinguish them. The
  // channel-2 check below therefore shows that switching channel 0 does not power its neighbour.
  SensorModel wide(board, kChip), front(board, kChip);
  rig::PlacedSensor placed_wide(camera, wide, rig::Board174Channel0(camera));
  rig::PlacedSensor placed_front(camera, front, rig::Board174Channel2(camera));
  Boot();
  EXPECT_NE(Step("regread", 0, 0x10, 0x0000) >> 8, 0u) << "rails off";
  // Board GPIO 0 is channel 0's clock (pin 0, active low), 2 its shutdown line (pin 4).
  Step("gpioset", 0, 1);
  // Both lines must be high before the chip answers: the clock comes from GPIO 0 and the shutdown
  // release from GPIO 2.
  Step("gpioset", 2, 1);
  EXPECT_EQ(Step("regread", 0, 0x10, 0x0001), 0x43u);
  EXPECT_NE(Step("regread", 2, 0x10, 0x0000) >> 8, 0u) << "channel 2 still off";
  // GPIO 1 and 3 are the matching pair for channel 2.
  Step("gpioset", 1, 1);
  Step("gpioset", 3, 1);
  EXPECT_EQ(Step("regread", 2, 0x10, 0x0000), 0x03u);
  ASSERT_EQ(Step("regwrite", 0, 0x10, 0x4000 << 8 | 0x55), 0u);
  EXPECT_EQ(Step("regread", 0, 0x10, 0x4000), 0x55u);
  // Dropping one of the two lines is enough to silence the chip; the clock on GPIO 0 stays on.
  Step("gpioset", 2, 0);
  EXPECT_NE(Step("regread", 0, 0x10, 0x0000) >> 8, 0u) << "shut down again";
  Step("gpioset", 2, 1);
  // The written 0x55 is gone after the power cycle, while the preset at 0x0000 is back on the next
  // read: presets are reloaded and other registers return to 0.
  EXPECT_EQ(Step("regread", 0, 0x10, 0x4000), 0u) << "lost with the power";
  EXPECT_EQ(Step("regread", 0, 0x10, 0x0000), 0x03u);
}

TEST_F(Board174, TheModuleEepromAnswersTheMasterBehindTheWideCamerasRails) {
  // The fill of 0x5A marks bytes no test set. If the address bytes of 0x0004 were swapped, the
  // read would land on 0x0400 and return 0x5A instead of 0x40.
  std::vector<uint8_t> image(4096, 0x5A);
  image[rig::camera::ModuleEeprom::kCapacityByte] = 0x40;
  image[0x0B0B] = 0x06;
  rig::camera::ModuleEeprom eeprom(board, image);
  const rig::SensorPlacement wide = rig::Board174Channel0(camera);
  // The EEPROM shares the wide camera's bus and rails, so the same two GPIOs that wake channel 0
  // also wake it.
  camera.power().Attach(camera.i2c_bus(wide.bus), rig::camera::ModuleEeprom::kAddress, eeprom,
                        wide.rails);
  Boot();
  Step("gpioset", 0, 1);
  Step("gpioset", 2, 1);
  EXPECT_EQ(Step("regread", 0, 0x51, 0x0004), 0x40u);
  EXPECT_EQ(Step("regread", 0, 0x51, 0x0B0B), 0x06u) << "high address byte first";
  eeprom.NackTransfer();
  // Taken before the refused read, so the check measures an increase of exactly one whatever the
  // counter held earlier.
  const uint64_t errors = Step("errors", 0);
  EXPECT_NE(Step("regread", 0, 0x51, 0x0000) >> 8, 0u);
  EXPECT_EQ(Step("errors", 0), errors + 1);
  // Two good reads and the refused one; the entries checked below are the second read and the
  // refusal.
  ASSERT_EQ(eeprom.log().size(), 3u);
  EXPECT_EQ(eeprom.log()[1].address, 0x0B0Bu);
  EXPECT_EQ(eeprom.log()[1].read, 1u);
  EXPECT_FALSE(eeprom.log()[2].acknowledged);
}

TEST_F(Board174, AChannelWithoutASensorTableFindsNothing) {
  Boot();
  // No chip is attached in this test, and both steps report the absence as 0 rather than as an
  // error code.
  EXPECT_EQ(Step("probe", 0), 0u);
  EXPECT_EQ(Step("sensid", 0), 0u);
  EXPECT_NE(log().find("No sensor found on channel 0 !\n"), std::string::npos);
}

TEST_F(Board224, ItsBusesRunAt400kHz) {
  rig::I2cRegisterChip chip(2);
  camera.i2c_bus(0).Attach(0x10, chip);
  Boot();
  EXPECT_EQ(camera.board_number(), 224u);
  // Boot may use the bus too, so the transfer is identified by the growth of the log and not by
  // its absolute length.
  const size_t before = camera.i2c(0).log().size();
  EXPECT_EQ(Step("regread", 0, 0x10, 0x0000), 0u);
  ASSERT_EQ(camera.i2c(0).log().size(), before + 1);
  const auto& read = camera.i2c(0).log().back();
  // A start, three bytes out, a repeated start, the address, one byte in, a stop: 48 clocks.
  EXPECT_EQ(read.ended - read.started, std::chrono::nanoseconds(48 * 2500));
}

}  // namespace

namespace {

class Board175 : public modules_test::ModuleScenario {
 protected:
  Board175() : ModuleScenario(175) {}
};

class Board172 : public modules_test::ModuleScenario {
 protected:
  Board172() : ModuleScenario(172) {}
};

TEST_F(Board175, ItsFrontCameraAnswersOnBus6BehindItsRails) {
  SensorModel front(board, kChip);
  rig::PlacedSensor placed(camera, front, rig::Board175Front(camera));
  Boot();
  EXPECT_NE(Step("regread", 6, 0x10, 0x0000) >> 8, 0u);
  // The front camera hangs on GPIO 1 and 3, unlike the time-of-flight camera of board 172, which
  // uses 0 and 2.
  Step("gpioset", 1, 1);
  Step("gpioset", 3, 1);
  EXPECT_EQ(Step("regread", 6, 0x10, 0x0001), 0x43u);
}

TEST_F(Board172, ItsTimeOfFlightCameraAnswersOnBus9BehindItsRails) {
  SensorModel tof(board, kChip);
  rig::PlacedSensor placed(camera, tof, rig::Board172TimeOfFlight(camera));
  Boot();
  Step("gpioset", 0, 1);
  Step("gpioset", 2, 1);
  EXPECT_EQ(Step("regread", 9, 0x10, 0x0000), 0x03u);
}

}  // namespace
