// The ROHM64303 driver against the chip model on the bus double: its probe and reset, its limits
// and logical moves, and how often its sensor read takes the long frame.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64303.h"
#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"
#include "q6isp/drivers/FOCUS/tests/bus_double.h"
#include "rig/devices/camera/chips/rohm_aps/rohm_aps_chip.h"

namespace focus_test {
namespace {

using rig::camera::RohmApsChip;
namespace reg = rohm_aps::reg;

// The bus double and the chip are built on board and wires, so those two must stay declared before
// them; they are then also destroyed after them. Each test attaches the chip itself.
class Rohm64303 : public testing::Test {
 protected:
  // Owns the device that the probe returns; a refused probe gives null.
  std::unique_ptr<CAutoFocusDevice> Probe() {
    return std::unique_ptr<CAutoFocusDevice>(
        CAutoFocusROHM64303::IsAttached(bus.Controller(), "AF", nullptr, nullptr, 0));
  }

  rig::Board board;
  rig::I2cBus wires;
  BusDouble bus{board, wires};
  RohmApsChip chip{board, rig::camera::kROHM64303};
};

TEST_F(Rohm64303, TheProbeWakesTheChipChecksItsKindAndResetsIt) {
  chip.Attach(wires);
  auto driver = Probe();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->IDGet(), 0x64303u);
  ASSERT_GE(chip.writes().size(), 4u);
  EXPECT_EQ(chip.writes()[0].reg, reg::kRingingControl);
  EXPECT_EQ(chip.writes()[0].value, 0x0100) << "the probe's wake word";
  EXPECT_EQ(chip.writes()[1].value, 0x0000);
  EXPECT_EQ(chip.writes()[2].value, 0x0101);
  EXPECT_GE(chip.writes()[2].at - chip.writes()[1].at, 20ms);
  EXPECT_EQ(chip.reg(reg::kRingingControl), 0x0301);
  EXPECT_EQ(chip.reg(reg::kRingingFilter), 0x027D);
  EXPECT_EQ(chip.reg(reg::kFrontEnd17), 0x0216);

  RohmApsChip other(board, rig::camera::kROHM64305Kind5);
  // Both of the first chip's addresses are freed before the second chip takes them, so the next
  // probe can meet only the kind 5 chip.
  wires.Detach(rohm_aps::kAddress);
  wires.Detach(rohm_aps::kSensorAddress);
  other.Attach(wires);
  EXPECT_EQ(Probe(), nullptr) << "kind 5 is not a ROHM64303";
  EXPECT_EQ(bus.errors, 0);
}

TEST_F(Rohm64303, LimitsAreDoubledAndLogicalMovesSpanThem) {
  chip.Attach(wires);
  auto driver = Probe();
  // 1100 lies above 1023, the highest 10-bit limit, so it must read back limited.
  driver->FocusLimitsSet(0, 1100);
  unsigned short low = 0, high = 0;
  driver->FocusLimitsGet(&low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1023);
  driver->FocusLimitsSet(100, 400);
  EXPECT_EQ(driver->MoveToPosition(128), 0);
  // 200 + (601 x 128 >> 8) = 500, sent as two bytes.
  EXPECT_EQ(chip.reg(reg::kDrive), 500);
  unsigned delay = 0;
  // The first call drives to the lower limit, 2 * 100 = 200, and returns 0; the repeat, already
  // there, returns 1.
  EXPECT_EQ(driver->StandbyToInfinity(&delay), 0);
  EXPECT_EQ(delay, 33333000u);
  EXPECT_EQ(chip.reg(reg::kDrive), 200);
  EXPECT_EQ(driver->StandbyToInfinity(&delay), 1);
}

TEST_F(Rohm64303, EveryThousandthTriggeredReadTakesTheLongFrame) {
  chip.Attach(wires);
  auto driver = Probe();
  // Counted from after the probe, whereas chip.frameReads() below includes the probe's own read,
  // hence 1000 against 1000 + 1.
  const int before = bus.asyncReads;
  for (int i = 0; i < 1000; ++i) driver->APSTriggerPositionRead();
  EXPECT_EQ(bus.asyncReads - before, 1000);
  EXPECT_EQ(chip.frameReads(), 1000u + 1u) << "and the probe's";
  EXPECT_EQ(chip.longFrameReads(), 0u) << "the first thousand after the reset are short";
  driver->APSTriggerPositionRead();
  EXPECT_EQ(chip.longFrameReads(), 1u) << "the 1001st";
  short west = 0, east = 0;
  int coil = 0;
  driver->ApsGetRawSensorMeasurement(&west, &east, &coil, true);
  EXPECT_EQ(chip.longFrameReads(), 2u) << "a forced read is long";
}

TEST_F(Rohm64303, APeriodicReadRefreshesBothReadings) {
  chip.Attach(wires);
  auto driver = Probe();
  // The 12-bit readings as the chip sends them: the low nibble of a pair's first byte on top.
  const auto reading = [](const std::vector<uint8_t>& frame, size_t at) {
    // Joins twelve bits and extends the sign: 0x7FF stays 2047, 0x800 becomes -2048 and 0xFFF
    // becomes -1.
    const int value = (frame[at] & 0x0F) << 8 | frame[at + 1];
    return value >= 0x800 ? value - 0x1000 : value;
  };
  // The lens moves between rounds, so a reading left over from the round before would not match.
  // The lens is held still within a round, so the frame taken here can be compared with the one
  // the driver triggered.
  for (const double um : {20.0, 140.0, 75.0}) {
    chip.HoldLens(um);
    driver->APSTriggerPositionRead();
    const std::vector<uint8_t> frame = chip.Frame();
    short west = 0, east = 0;
    int coil = 0;
    driver->ApsGetRawSensorMeasurement(&west, &east, &coil, false);
    EXPECT_EQ(west, reading(frame, 0)) << um;
    EXPECT_EQ(east, reading(frame, 2)) << um;
  }
  EXPECT_EQ(chip.longFrameReads(), 0u);
}

TEST_F(Rohm64303, WithFocusDisabledTheFixedCodeStaysThroughParking) {
  chip.Attach(wires);
  auto driver = Probe();
  (void)driver->Standby(false);
  EXPECT_EQ(driver->FocusEnable(false, 700), 0);
  EXPECT_EQ(chip.reg(reg::kDrive), 700);
  // The move is accepted with 0, yet neither it nor the parking below may shift the drive from
  // 700.
  EXPECT_EQ(driver->MoveToPosition(200), 0);
  unsigned delay = 0;
  EXPECT_EQ(driver->InfinityToStandby(&delay), 1);
  EXPECT_EQ(delay, 33333000u);
  EXPECT_EQ(chip.reg(reg::kDrive), 700);
  // The count is taken after parking, so that a single write from Standby(true) would show.
  const size_t parked = chip.writes().size();
  EXPECT_EQ(driver->Standby(true), 0u);
  EXPECT_EQ(chip.writes().size(), parked) << "standby only changes the power state";

  (void)driver->Standby(false);
  // With focus enabled again the fixed code no longer holds, and the same parking call now reaches
  // the drive register.
  EXPECT_EQ(driver->FocusEnable(true, 700), 0);
  EXPECT_EQ(driver->MoveToPosition(128), 0);
  EXPECT_EQ(driver->InfinityToStandby(&delay), 1);
  EXPECT_EQ(chip.reg(reg::kDrive), 1024) << "first the ramp's step to zero current";
  EXPECT_EQ(driver->InfinityToStandby(&delay), 1);
  EXPECT_EQ(driver->Standby(true), 0u);
  EXPECT_EQ(chip.reg(reg::kDrive), 1024);
}

}  // namespace
}  // namespace focus_test
