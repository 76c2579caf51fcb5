// The AUX bridge as the LPDP drivers use it: a read of the lane status through the window, which
// trains a settable number of reads after the link's start, a write into the DPCD, the link
// status, and the window as a parameter of the chip.
#include "rig/devices/camera/sensors/base/lpdp_aux.h"

#include <vector>

#include <gtest/gtest.h>

#include "rig/devices/camera/sensors/tests/test_chip.h"

namespace rig::camera::sensors {
namespace {

using namespace std::chrono_literals;

constexpr SensorDescription WithWindow(uint32_t base) {
  SensorDescription description = testing::kTestChip;
  description.aux.base = base;
  return description;
}
constexpr SensorDescription kLpdpChip = WithWindow(0x05E0);
constexpr SensorDescription kOtherWindowChip = WithWindow(0xB180);

class LpdpAuxTest : public ::testing::TestWithParam<const SensorDescription*> {
 protected:
  LpdpAuxTest() { bus.Attach(testing::kAddress, chip); }
  uint32_t Window() const { return GetParam()->aux.base; }

  /// The driver's read: address, command, wait for ready, status, data. Empty when refused.
  std::vector<uint8_t> AuxRead(uint32_t address, uint8_t length) {
    if (master.Read(Window() + 8, 1) != std::vector<uint8_t>{1}) return {};
    master.Write(Window(), {static_cast<uint8_t>(address >> 16 & 0xF),
                            static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                            static_cast<uint8_t>(0x80 | ((length - 1) & 0x0F))});
    EXPECT_EQ(master.Read(Window() + 8, 1), std::vector<uint8_t>{0}) << "busy";
    board.RunFor(LpdpAuxBridge::kBusyTime * 2);
    EXPECT_EQ(master.Read(Window() + 8, 1), std::vector<uint8_t>{1});
    EXPECT_EQ(master.Read(Window() + 4, 3), (std::vector<uint8_t>{1, 0, 0}));
    return master.Read(Window() + 0x10, length);
  }
  void StartLink() {
    master.Write(0x0500, {1});
    master.Write(0x0510, {1});
  }

  Board board;
  I2cBus bus;
  SensorModel chip{board, *GetParam()};
  LpdpAuxBridge bridge{board, chip};
  testing::Master master{bus};
};

TEST_P(LpdpAuxTest, TheLaneStatusTrainsTheSetNumberOfReadsAfterTheLinkStarts) {
  const std::vector<uint8_t> untrained(6, 0), trained = {0x77, 0x07, 0, 0, 0, 0};
  EXPECT_EQ(AuxRead(0x00202, 6), untrained) << "before the link starts";
  bridge.SetTrainingDelay(2);
  master.Write(0x0500, {1});
  EXPECT_EQ(AuxRead(0x00202, 6), untrained) << "one start register is not enough";
  master.Write(0x0510, {1});
  EXPECT_TRUE(bridge.started());
  EXPECT_EQ(master.Read(0x05C4, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(AuxRead(0x00202, 6), untrained);
  EXPECT_EQ(AuxRead(0x00202, 6), untrained);
  EXPECT_EQ(AuxRead(0x00202, 6), trained);
  EXPECT_TRUE(bridge.trained());
  EXPECT_EQ(master.Read(0x05C4, 4), (std::vector<uint8_t>{'M', 0, 0, 0}));
  EXPECT_EQ(AuxRead(0x00203, 1), std::vector<uint8_t>{0x07});
  // The stop clears the start registers, and the link is down.
  master.Write(0x0510, {0});
  EXPECT_FALSE(bridge.trained());
  EXPECT_EQ(AuxRead(0x00202, 1), std::vector<uint8_t>{0});
  ASSERT_EQ(bridge.log().size(), 7u);
  EXPECT_EQ(bridge.log()[0].address, 0x00202u);
  EXPECT_EQ(bridge.log()[0].length, 6u);
}

TEST_P(LpdpAuxTest, AWriteLandsInTheDpcdAndReadsBack) {
  master.Write(Window() + 0x10, {1, 59, 5});
  master.Write(Window(), {0x00, 0x01, 0xC0, 0x40 | 2});
  EXPECT_EQ(bridge.dpcd(0x1C0), 0) << "not before the start bit";
  master.Write(Window() + 3, {0xC0 | 2});
  board.RunFor(LpdpAuxBridge::kBusyTime * 2);
  EXPECT_EQ(bridge.dpcd(0x1C0), 1);
  EXPECT_EQ(bridge.dpcd(0x1C1), 59);
  EXPECT_EQ(bridge.dpcd(0x1C2), 5);
  EXPECT_TRUE(bridge.log().back().write);
  EXPECT_EQ(AuxRead(0x001C1, 2), (std::vector<uint8_t>{59, 5}));
  // A reset of the chip leaves the DPCD, which lies beyond the link, as it was.
  master.Write(0x0103, {1});
  EXPECT_EQ(bridge.dpcd(0x1C0), 1);
}

TEST_P(LpdpAuxTest, TheReadyFlagClearsForAJitteredTime) {
  StartLink();
  master.Write(Window(), {0, 0x02, 0x02, 0x80});
  Duration busy{};
  while (master.Read(Window() + 8, 1) == std::vector<uint8_t>{0}) {
    board.RunFor(1us);
    busy += 1us;
  }
  EXPECT_GE(busy, LpdpAuxBridge::kBusyTime * 3 / 4);
  EXPECT_LE(busy, LpdpAuxBridge::kBusyTime * 5 / 4 + 1us);
}

INSTANTIATE_TEST_SUITE_P(Windows, LpdpAuxTest, ::testing::Values(&kLpdpChip, &kOtherWindowChip));

}  // namespace
}  // namespace rig::camera::sensors
