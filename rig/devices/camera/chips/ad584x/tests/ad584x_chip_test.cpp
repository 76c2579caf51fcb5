/*
 * Drives the chip model over a simulated I2C bus and checks register reads, frame bytes and coil
 * state against numbers worked out from the synthetic module. The helpers send their transactions
 * through bus_, which is the fixture's own bus until a test points it at a local one. The chip
 * answers at two neighbouring addresses: registers at the lower, the measurement frame and the
 * fast coil frame at the upper. Lens motion depends on board time, so those tests must run the
 * board between a write and its check.
 */
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

#include <vector>

#include <gtest/gtest.h>

namespace rig::camera {
namespace {

class Ad584xChipTest : public testing::Test {
 protected:
  // Sends the register number, then each value high byte first. Several values in one call land in
  // consecutive registers, as the frame test uses for X and Y. False means that the address went
  // unanswered; the acknowledges of the later bytes are dropped.
  bool WriteRegisters(uint8_t address, uint8_t reg, std::vector<uint16_t> values) {
    if (!bus_->Start(static_cast<uint8_t>(address << 1))) return false;
    (void)bus_->Write(reg);
    for (uint16_t value : values) {
      (void)bus_->Write(static_cast<uint8_t>(value >> 8));
      (void)bus_->Write(static_cast<uint8_t>(value & 0xFF));
    }
    bus_->Stop();
    return true;
  }
  std::vector<uint8_t> ReadRegister(uint8_t address, uint8_t reg) {
    EXPECT_TRUE(bus_->Start(static_cast<uint8_t>(address << 1)));
    (void)bus_->Write(reg);
    // A repeated start with the read bit and no stop before it: the register number just written
    // selects what is read.
    EXPECT_TRUE(bus_->Start(static_cast<uint8_t>(address << 1 | 1)));
    // A braced list is evaluated left to right, so the high byte is read first; function arguments
    // would give no such order.
    std::vector<uint8_t> bytes{bus_->Read(), bus_->Read()};
    bus_->Stop();
    return bytes;
  }
  std::vector<uint8_t> ReadFrame(uint8_t address, size_t length) {
    // The frame needs no register number: for 0x3C the address byte is 0x3D << 1 | 1 = 0x7B.
    EXPECT_TRUE(bus_->Start(static_cast<uint8_t>((address + 1) << 1 | 1)));
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < length; ++i) bytes.push_back(bus_->Read());
    bus_->Stop();
    return bytes;
  }

  Board board_;
  I2cBus ownBus_;
  I2cBus* bus_ = &ownBus_;
};

TEST_F(Ad584xChipTest, StrapPicksTheAddressPairAndTheTablePicksTheId) {
  struct Case {
    const Ad584xVariant& variant;
    bool strapped;
    uint8_t address;
    uint8_t id;
  };
  const Case cases[] = {{kAD5844, false, 0x3C, 5},
                        {kAD5844, true, 0x1C, 5},
                        {kAD5843, false, 0x3C, 4},
                        {kAD5842, false, 0x1C, 2}};
  for (const Case& c : cases) {
    Board board;
    I2cBus bus;
    Ad584xChip chip(board, c.variant, c.strapped);
    chip.Attach(bus);
    const uint8_t other = c.address == 0x3C ? 0x1C : 0x3C;
    // The strap moves the chip from one address to the other, so the one it left must go
    // unanswered.
    EXPECT_FALSE(bus.Start(static_cast<uint8_t>(other << 1))) << c.variant.name;
    bus.Stop();
    // The helpers now talk to this pass's bus, which dies with the pass; the next pass must set
    // bus_ again before it calls them.
    bus_ = &bus;
    EXPECT_EQ(ReadRegister(c.address, 0x00), (std::vector<uint8_t>{0x00, c.id})) << c.variant.name;
    EXPECT_NE(ReadRegister(c.address, 0x01), (std::vector<uint8_t>{0, 0}));
    // The upper address of the pair has to answer too.
    EXPECT_TRUE(bus_->Start(static_cast<uint8_t>((c.address + 1) << 1 | 1)));
    bus_->Stop();
  }
}

TEST_F(Ad584xChipTest, ControlShowsActivityOnlyAfterTheStartRegister) {
  Ad584xChip chip(board_, kAD5844, false);
  chip.Attach(*bus_);
  // The value is taken and logged at once but reads back as zero until register 0x03 is written.
  WriteRegisters(0x3C, 0x02, {0x07BF});
  EXPECT_EQ(ReadRegister(0x3C, 0x02), (std::vector<uint8_t>{0x00, 0x00}));
  WriteRegisters(0x3C, 0x03, {0x00E3});
  EXPECT_EQ(ReadRegister(0x3C, 0x02), (std::vector<uint8_t>{0x07, 0xBF}));
  // Fatal, because the lines below index the log and would run past its end if it were empty.
  ASSERT_GE(chip.writes().size(), 2u);
  EXPECT_EQ(chip.writes()[0].reg, 0x02);
  EXPECT_EQ(chip.writes()[0].value, 0x07BF);
}

TEST_F(Ad584xChipTest, ThermalTripSetsTheStickyStatusUntilWritten) {
  Ad584xChip chip(board_, kAD5844, false);
  chip.Attach(*bus_);
  EXPECT_EQ(ReadRegister(0x3C, 0xFF), (std::vector<uint8_t>{0x00, 0x00}));
  chip.TripThermal();
  EXPECT_EQ(ReadRegister(0x3C, 0xFF), (std::vector<uint8_t>{0x00, 0x40}));
  // Writing zero is enough to clear the status; the bit does not have to be written as one.
  WriteRegisters(0x3C, 0xFF, {0});
  EXPECT_EQ(ReadRegister(0x3C, 0xFF), (std::vector<uint8_t>{0x00, 0x00}));
}

TEST_F(Ad584xChipTest, FrameCarriesHallSensorAndTemperature) {
  Ad584xChip chip(board_, kAD5844, false);
  chip.Attach(*bus_);
  // Coils X = 500, Y = -316 by one 4-byte write, PWM 2: position (48.736, -31.52) µm; Hall
  // 12 x 48.736 + 0.3 x -31.52 + 0.05 x 500 + 30 = 630.38 and
  // -0.2 x 48.736 + 11.5 x -31.52 + 0.04 x 316 - 20 = -379.59.
  WriteRegisters(0x3C, 0x04, {0x1000 | 500, (0x800 - 316) & 0x7FF});
  EXPECT_EQ(chip.stabiliserDrive(), (std::array<int16_t, 2>{500, -316}));
  EXPECT_EQ(chip.stabiliserPwmMode(), 2);
  // Lens held at 150 µm: 2e-5 x^2 + 0.12 x + 10 = 150 at x = 1000. 45 °C: 1569 + 257.4 = 1826.
  chip.HoldLens(150.0);
  chip.SetTemperature(45.0);
  const std::vector<uint8_t> frame = ReadFrame(0x3C, 14);
  // 630 is 0x276 and -380 in 12 bits is 0xE84, packed as 27 6E 84. Both sensor samples are 1000 =
  // 0x3E8, packed as 3E 83 E8. 1826 is 0x722, high byte first.
  const std::vector<uint8_t> expected{0x27, 0x6E, 0x84, 0x3E, 0x83, 0xE8, 0x00,
                                      0x07, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(frame, expected);
  // A read counts once per transaction, not per byte.
  EXPECT_EQ(chip.frameReads(), 1u);

  // The AD5843's frame is the first nine bytes, its temperature code its own: trunc(1579 + 5.713
  // x 45) = 1836 (0x72C).
  Board board;
  I2cBus bus;
  Ad584xChip ad5843(board, kAD5843, true);
  ad5843.Attach(bus);
  bus_ = &bus;
  ad5843.HoldLens(150.0);
  ad5843.SetTemperature(45.0);
  const std::vector<uint8_t> nine = ReadFrame(0x1C, 9);
  // The comparison skips the three Hall bytes and starts at the sensor samples.
  EXPECT_EQ(std::vector<uint8_t>(nine.begin() + 3, nine.end()),
            (std::vector<uint8_t>{0x3E, 0x83, 0xE8, 0x00, 0x07, 0x2C}));
}

TEST_F(Ad584xChipTest, FocusCoilAddsItsSelfCouplingToTheSensor) {
  Ad584xChip chip(board_, kAD5844, false);
  chip.Attach(*bus_);
  // Without the hold each drive would also move the lens, and the coupling could not be told from
  // the motion.
  chip.HoldLens(150.0);
  struct Case {
    int16_t drive;
    uint16_t counts;
  };
  // +600: k = 0.03 t + 0.02 (1 - t), t = 1048 / 1344: 0.027798 x 600 = 16.68. -600: 0.02 alone.
  const Case cases[] = {{600, 1017}, {-600, 988}, {0, 1000}};
  for (const Case& c : cases) {
    // The mask keeps the drive in 11-bit two's complement: -600 becomes 0x5A8.
    WriteRegisters(0x3C, 0x06, {static_cast<uint16_t>(0x1000 | (c.drive & 0x7FF))});
    const std::vector<uint8_t> frame = ReadFrame(0x3C, 14);
    // Two 12-bit samples share bytes 3 to 5: 1017 = 0x3F9 twice is 3F 93 F9. Both must carry the
    // same coupling.
    EXPECT_EQ((frame[3] << 4) | (frame[4] >> 4), c.counts) << c.drive;
    EXPECT_EQ(((frame[4] & 0xF) << 8) | frame[5], c.counts) << c.drive;
  }
}

TEST_F(Ad584xChipTest, LensSettlesTowardTheCoilsRestWithGravity) {
  Ad584xChip chip(board_, kAD5844, false);
  chip.Attach(*bus_);
  EXPECT_DOUBLE_EQ(chip.lensUm(), 85.0);
  // 199 counts = 29.165 mA = 35.0 µm above the neutral position.
  WriteRegisters(0x3C, 0x06, {0x1000 | 199});
  EXPECT_EQ(chip.focusDrive(), 199);
  // No board time has passed since the write, so the lens is still where it was.
  EXPECT_NEAR(chip.lensUm(), 85.0, 1e-9);
  // One time constant: the lens has covered 63.2 % of the 35 µm and stands near 107.1 µm.
  board_.RunFor(std::chrono::milliseconds(2));
  EXPECT_NEAR(chip.lensUm(), 85.0 + 35.0 * (1.0 - std::exp(-1.0)), 0.01);
  board_.RunFor(std::chrono::milliseconds(40));
  EXPECT_NEAR(chip.lensUm(), 120.0, 0.01);
  // Upside down adds (1 - (-1)) x 50 = 100 µm to the rest of 120.
  chip.SetGravity(-1.0);
  board_.RunFor(std::chrono::milliseconds(40));
  EXPECT_NEAR(chip.lensUm(), 220.0, 0.01);

  // With the focus loop closed the chip drives from the target register instead.
  WriteRegisters(0x3C, 0x09, {0});
  // The new target alone changes nothing: the open-loop drive stays at 199 until register 0x56 is
  // written below.
  EXPECT_EQ(chip.focusDrive(), 199);
  WriteRegisters(0x3C, 0x56, {0x57FD});
  EXPECT_EQ(chip.focusDrive(), 0);
}

TEST_F(Ad584xChipTest, FastFrameSetsBothCoilsAndThePwmMode) {
  Ad584xChip chip(board_, kAD5844, false);
  chip.Attach(*bus_);
  // X = 500 (0x1F4), Y = -316 (0x6C4 in 11 bits), PWM 2: 0x80 | 1 << 3 | 6, 0xF4, 0xC4.
  ASSERT_TRUE(bus_->Start(0x3D << 1));
  for (uint8_t byte : {0x8E, 0xF4, 0xC4}) (void)bus_->Write(byte);
  bus_->Stop();
  EXPECT_EQ(chip.fastFrames(), 1u);
  EXPECT_EQ(chip.stabiliserDrive(), (std::array<int16_t, 2>{500, -316}));
  EXPECT_EQ(chip.stabiliserPwmMode(), 2);

  // A frame of one byte is no coil command, and the model reports it when the transaction stops.
  ASSERT_TRUE(bus_->Start(0x3D << 1));
  (void)bus_->Write(0x00);
  EXPECT_THROW(bus_->Stop(), Failure);
}

}  // namespace
}  // namespace rig::camera
