// The voice-coil chips decode their own words and registers into the lens's current, and the
// lens settles there with its time constant.
#include "rig/devices/camera/chips/voice_coil_chips.h"

#include <cmath>

#include <gtest/gtest.h>

#include "rig/board/board.h"

namespace rig {
namespace {

// Sends one complete write transaction. A refused byte skips the rest, but the stop still goes
// out; the chip decodes nothing before it.
bool Send(I2cBus& bus, uint8_t address, std::vector<uint8_t> bytes) {
  bool done = bus.Start(address << 1);
  for (const uint8_t byte : bytes) done = done && bus.Write(byte);
  bus.Stop();
  return done;
}

// Writes the sub-address, then reads `n` bytes after a repeated start with no stop between, so the
// chip takes those first bytes as a selection and not as a logged write. Returns nothing if the
// chip refuses a byte.
std::vector<uint8_t> Fetch(I2cBus& bus, uint8_t address, std::vector<uint8_t> sub, size_t n) {
  std::vector<uint8_t> out;
  bool done = bus.Start(address << 1);
  for (const uint8_t byte : sub) done = done && bus.Write(byte);
  if (done && bus.Start(address << 1 | 1)) {
    for (size_t i = 0; i < n; ++i) out.push_back(bus.Read());
  }
  bus.Stop();
  return out;
}

TEST(VoiceCoilChipsTest, CommandWordsDecodeToTheCodeEachChipDefines) {
  struct Case {
    CommandWordVcm::Kind kind;
    uint16_t word;
    uint32_t code;
  };
  // Words as the chips' data sheets give them: the DAC in bits 4-13 or 0-9.
  const Case cases[] = {{CommandWordVcm::Kind::kAd5820, 0x1EFF, 495},
                        {CommandWordVcm::Kind::kDw9712, 0x12CB, 300},
                        {CommandWordVcm::Kind::kDw9717A, 0x0C84, 200},
                        {CommandWordVcm::Kind::kRohm64241, 0xC400 | 495, 495},
                        {CommandWordVcm::Kind::kRohm64742, 0xC800 | 300, 300},
                        {CommandWordVcm::Kind::kRohm64290, 0xC000 | 96, 96}};
  // A fresh chip and lens for each case, so neither the code nor the count of one write can be
  // left over from the case before.
  for (const Case& c : cases) {
    Board board;
    VcmLens lens(board, {});
    CommandWordVcm chip(board, lens, c.kind);
    I2cBus bus;
    bus.Attach(0x0C, chip);
    ASSERT_TRUE(
        Send(bus, 0x0C, {static_cast<uint8_t>(c.word >> 8), static_cast<uint8_t>(c.word & 0xFF)}));
    // For example 0x1EFF >> 4 is 0x1EF, or 495: the low four bits are no part of the code.
    EXPECT_EQ(chip.dac(), c.code) << std::hex << c.word;
    ASSERT_EQ(chip.writes().size(), 1U);
  }
}

TEST(VoiceCoilChipsTest, PowerWordsAndSettingsLeaveTheCoilOffOrAlone) {
  Board board;
  VcmLens lens(board, {});
  CommandWordVcm chip(board, lens, CommandWordVcm::Kind::kRohm64742);
  I2cBus bus;
  bus.Attach(0x0C, chip);
  // A position word too: command 0xC000 with code 0x100, the 256 expected below.
  ASSERT_TRUE(Send(bus, 0x0C, {0xC1, 0x00}));
  // Three bytes are kept as a setting and do not reach the lens, so the code stays at 256.
  ASSERT_TRUE(Send(bus, 0x0C, {0xCC, 0x04, 0x08}));
  EXPECT_EQ(chip.last_setting(), 0xCC0408U);
  EXPECT_EQ(chip.dac(), 256U);
  ASSERT_TRUE(Send(bus, 0x0C, {0x40, 0x00}));
  EXPECT_TRUE(chip.powered_down());
  EXPECT_EQ(chip.dac(), 0U);
}

TEST(VoiceCoilChipsTest, RegisterChipsAnswerTheirIdentityAndTakeThePositionRegister) {
  Board board;
  VcmLens lens(board, {});
  RegisterVcm ad5816(board, lens, RegisterVcm::Kind::kAd5816);
  I2cBus bus;
  bus.Attach(RegisterVcm::kAd5816Address, ad5816);
  EXPECT_EQ(Fetch(bus, 0x0E, {0x00}, 1), std::vector<uint8_t>{0x24});
  ASSERT_TRUE(Send(bus, 0x0E, {0x03, 0x01, 0x23}));
  EXPECT_EQ(ad5816.dac(), 0x123U);

  VcmLens wide_lens(board, {});
  RegisterVcm sx8750(board, wide_lens, RegisterVcm::Kind::kSx8750);
  I2cBus bus2;
  bus2.Attach(RegisterVcm::kVcmAddress, sx8750);
  EXPECT_EQ(Fetch(bus2, 0x0C, {0x00}, 2), (std::vector<uint8_t>{0x01, 0x40}));
  // Register 0 takes the position when written although it reads as the identity: 0x026C is 620.
  ASSERT_TRUE(Send(bus2, 0x0C, {0x00, 0x02, 0x6C}));
  EXPECT_EQ(sx8750.dac(), 620U);
}

TEST(VoiceCoilChipsTest, TheLensSettlesWithOneTimeConstantAndSagsWithGravity) {
  Board board;
  VcmLens lens(board, {.z0 = 5, .micronsPerCode = 0.1, .sagPerG = -3, .settling = 2ms});
  RegisterVcm dw9718(board, lens, RegisterVcm::Kind::kDw9718);
  I2cBus bus;
  bus.Attach(0x0C, dw9718);
  // Code 0x0329 is 809, which at 0.1 um a code gives the 80.9 below.
  ASSERT_TRUE(Send(bus, 0x0C, {0x02, 0x03, 0x29}));
  EXPECT_DOUBLE_EQ(lens.target(), 5 + 80.9);
  board.RunFor(2ms);
  EXPECT_NEAR(lens.position(), 5 + 80.9 * (1 - std::exp(-1.0)), 1e-9);
  // With the 2 ms before, 21 time constants: about 6e-8 um is left to go, inside the 1e-6
  // tolerance.
  board.RunFor(40ms);
  lens.SetGravity(1);
  // No time has passed since gravity changed, so only the target has moved; the lens follows in
  // the next run.
  EXPECT_NEAR(lens.position(), 85.9, 1e-6);
  board.RunFor(40ms);
  EXPECT_NEAR(lens.position(), 82.9, 1e-6);
  ASSERT_TRUE(Send(bus, 0x0C, {0x00, 0x01}));
  EXPECT_TRUE(dw9718.powered_down());
}

}  // namespace
}  // namespace rig
