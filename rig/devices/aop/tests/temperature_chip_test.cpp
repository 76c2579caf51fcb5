// The hub board's temperature chip as the hub's bus meets it: one-byte registers, the presence
// test's identity, a conversion that is busy for 2 ms and then reads baseline + round((T - 30) /
// 2.58), storage elsewhere, and a log of each transfer with its times on the bus.
#include "rig/devices/aop/temperature_chip.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "rig/board/board.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

class TemperatureChipTest : public testing::Test {
 protected:
  TemperatureChipTest() { bus.Attach(0x33, chip); }

  std::vector<uint8_t> Read(uint8_t reg, size_t count) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(bus.Start(0x33 << 1));
    EXPECT_TRUE(bus.Write(reg));
    board.RunFor(10us);
    EXPECT_TRUE(bus.Start(0x33 << 1 | 1));
    for (size_t i = 0; i < count; ++i) bytes.push_back(bus.Read());
    board.RunFor(10us);
    bus.Stop();
    return bytes;
  }
  void Write(uint8_t reg, uint8_t value) {
    EXPECT_TRUE(bus.Start(0x33 << 1));
    EXPECT_TRUE(bus.Write(reg));
    EXPECT_TRUE(bus.Write(value));
    bus.Stop();
  }

  Board board;
  I2cBus bus;
  HubTemperatureChip chip{board};
};

TEST_F(TemperatureChipTest, AnswersItsIdentityAndConvertsTheTemperature) {
  EXPECT_EQ(Read(0x00, 2), (std::vector<uint8_t>{0x0E, 0x74}));
  EXPECT_EQ(Read(0x0F, 1), std::vector<uint8_t>{20});
  chip.SetCelsius(58.4);
  Write(0x32, 0x80);
  board.RunFor(1ms);
  EXPECT_EQ(Read(0x32, 1)[0] & 0x40, 0x40) << "busy for 2 ms";
  board.RunFor(1ms);
  const uint8_t code = Read(0x32, 1)[0];
  EXPECT_EQ(code & 0x40, 0);
  EXPECT_EQ(code & 0x3F, 20 + std::lround(28.4 / 2.58));
  Write(0x88, 0x3C);
  EXPECT_EQ(Read(0x88, 1), std::vector<uint8_t>{0x3C}) << "storage";
}

TEST_F(TemperatureChipTest, LogsEachTransferWithItsTimes) {
  const Time started = board.now();
  (void)Read(0x0F, 1);
  Write(0x32, 0x80);
  ASSERT_EQ(chip.transfers().size(), 2u);
  const auto& read = chip.transfers()[0];
  EXPECT_TRUE(read.read);
  EXPECT_EQ(read.reg, 0x0Fu);
  EXPECT_EQ(read.bytes, std::vector<uint8_t>{20});
  EXPECT_EQ(read.start, started);
  EXPECT_EQ(read.end, started + 20us);
  const auto& write = chip.transfers()[1];
  EXPECT_FALSE(write.read);
  EXPECT_EQ(write.reg, 0x32u);
  EXPECT_EQ(write.bytes, std::vector<uint8_t>{0x80});
  EXPECT_EQ(chip.ReadsOf(0x0F).size(), 1u);
}

}  // namespace
}  // namespace rig
