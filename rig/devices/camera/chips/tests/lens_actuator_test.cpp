// The logical face of the lens: the module's code map inverted from where the lens physically is,
// at any instant of its settling, and the hold that takes every write and never moves.
#include "rig/devices/camera/chips/lens_actuator.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "rig/board/board.h"
#include "rig/devices/camera/chips/voice_coil_chips.h"

namespace rig {
namespace {

bool Send(I2cBus& bus, uint8_t address, std::vector<uint8_t> bytes) {
  bool done = bus.Start(address << 1);
  for (const uint8_t byte : bytes) done = done && bus.Write(byte);
  bus.Stop();
  return done;
}

/// The DW9718's position register, as a driver writes the code of a logical position.
bool Move(I2cBus& bus, uint32_t code) {
  return Send(bus, 0x0C, {0x02, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)});
}

struct Fixture {
  Board board;
  VcmLens lens{board, {.z0 = 3, .micronsPerCode = 0.25, .sagPerG = 0, .settling = 4ms}};
  RegisterVcm chip{board, lens, RegisterVcm::Kind::kDw9718};
  LensActuator actuator{lens, {.infinity = 96, .macro = 1005}};
  I2cBus bus;
  Fixture() { bus.Attach(0x0C, chip); }
};

TEST(LensActuatorTest, TheLogicalPositionFollowsTheLensThroughItsSettling) {
  Fixture f;
  // The code map's own ends and a position between, settled.
  for (const double logical : {0.0, 255.0, 142.0}) {
    ASSERT_TRUE(Move(f.bus, static_cast<uint32_t>(std::lround(f.actuator.CodeOf(logical)))));
    f.board.RunFor(60ms);
    EXPECT_NEAR(f.actuator.LogicalAt(f.board.now()), logical, 256.0 / 910 / 2) << logical;
  }
  // From 142 to 32: one time constant after the write the lens has gone 1 - 1/e of the way, and
  // the face answers for a later instant without the time passing.
  const double from = f.actuator.LogicalAt(f.board.now());
  const double code = f.actuator.CodeOf(32);
  ASSERT_TRUE(Move(f.bus, static_cast<uint32_t>(code)));
  const double to = (std::floor(code) - 96) * 256 / 910;
  const Time start = f.board.now();
  EXPECT_NEAR(f.actuator.LogicalAt(start + 4ms), to + (from - to) * std::exp(-1.0), 1e-9);
  f.board.RunFor(4ms);
  EXPECT_NEAR(f.actuator.LogicalAt(f.board.now()), to + (from - to) * std::exp(-1.0), 1e-9);
}

TEST(LensActuatorTest, AHeldLensTakesEveryWriteAndStaysWhereItWasUntilReleased) {
  Fixture f;
  ASSERT_TRUE(Move(f.bus, static_cast<uint32_t>(f.actuator.CodeOf(60))));
  f.board.RunFor(60ms);
  const double held = f.actuator.LogicalAt(f.board.now());
  f.actuator.Hold(true);
  const uint32_t target = static_cast<uint32_t>(f.actuator.CodeOf(180));
  EXPECT_TRUE(Move(f.bus, target)) << "the chip acknowledges";
  EXPECT_EQ(f.chip.dac(), target);
  f.board.RunFor(60ms);
  EXPECT_DOUBLE_EQ(f.actuator.LogicalAt(f.board.now()), held);
  f.actuator.Hold(false);
  f.board.RunFor(60ms);
  EXPECT_NEAR(f.actuator.LogicalAt(f.board.now()), 180, 0.3) << "released, it takes the last code";
}

}  // namespace
}  // namespace rig
