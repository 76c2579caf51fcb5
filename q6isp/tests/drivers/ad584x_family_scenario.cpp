// The AD5843 and AD5842 through the driver test image, judged by the chip model: the AD5843's
// focus drive with its ringing register, its position estimate and lens temperature; the AD5842's
// test-mode access at reset, its half-difference estimate from the 6-byte frame and the coil read
// of register 0x1D on the thousandth call or a read.
#include <cmath>
#include <cstdint>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;

uint64_t Word(int64_t value) { return static_cast<uint64_t>(value); }

class Ad584xFamily : public drv_test::DriverScenario {
 protected:
  /// Probes the chip (a: 1 AD5843, 2 AD5842) and hands it both calibration records.
  void Calibrated(rig::camera::Ad584xChip& chip, uint64_t which, uint64_t id) {
    chip.Attach(camera.i2c_bus(0));
    Boot();
    ASSERT_EQ(Step("adprobe", 0, which), id);
    (void)Step("adoiscal");
    ASSERT_EQ(Step("adapscal"), 0u);
    board.RunFor(2ms);
  }

  rig::camera::Ad584xModule module{};
};

TEST_F(Ad584xFamily, Ad5843DrivesItsFocusWithTheRingingRegisterAndEstimatesTheLens) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Calibrated(chip, 1, 0x5843);
  // A step of 600 counts takes ringing mode 3 over the period of 100 Hz: 1 / (100 x 51.2 µs)
  // - 128 = 67 (0x43).
  EXPECT_EQ(Step("addrive", Word(600)), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x06), (600 & 0x7FF) | 0x1000);
  EXPECT_EQ(chip.reg(0x0F), 0x343);
  EXPECT_EQ(chip.reg(0x12), 0u) << "the AD5844's ringing register is not the AD5843's";
  // A step of 2 goes back to mode 1, and the same drive again is still written.
  EXPECT_EQ(Step("addrive", Word(602)), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x0F), 0x143);
  const size_t writes = chip.writes().size();
  EXPECT_EQ(Step("addrive", Word(602)), 0u);
  board.RunFor(1ms);
  EXPECT_GT(chip.writes().size(), writes);
  for (const double z : {20.0, 85.0, 150.0, 220.0}) {
    chip.HoldLens(z);
    EXPECT_NEAR(static_cast<int32_t>(Step("adpos")) / 256.0, z, 0.1);
  }
}

TEST_F(Ad584xFamily, Ad5843ReadsItsLensTemperatureFromItsShorterFrame) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Calibrated(chip, 1, 0x5843);
  chip.SetTemperature(45.0);
  ASSERT_EQ(chip.Frame().size(), 9u);
  // trunc(1579 + 5.713 x 45) = 1836; (1836 - 1579) / 5.713 = 44.985 °C.
  EXPECT_NEAR(static_cast<int32_t>(Step("adtemp")) / 1000.0, 44.985, 0.01);
}

TEST_F(Ad584xFamily, Ad5842UnlocksItsTestRegistersAtResetAndEstimatesFromTheHalfDifference) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  chip.SetRevision(2);
  Calibrated(chip, 2, 0x5842);
  EXPECT_GE(chip.guardedWrites(), 2u) << "0xB0 and 0xE0 written behind the access code";
  EXPECT_EQ(chip.reg(0xA0), 0u) << "the access code is taken back";
  for (const double z : {20.0, 85.0, 150.0, 220.0}) {
    chip.HoldLens(z);
    EXPECT_NEAR(static_cast<int32_t>(Step("adpos")) / 256.0, z, 0.1);
  }
}

TEST_F(Ad584xFamily, Ad5842ReadsItsCoilOnTheThousandthDecodeOrAnyRead) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  Calibrated(chip, 2, 0x5842);
  constexpr uint16_t kCode = 2100;
  chip.SetCoilCode(kCode);
  (void)Step("adpos");
  const unsigned afterRead = chip.readsOf(0x1D);
  EXPECT_GE(afterRead, 1u);
  (void)Step("addecode", 999);
  EXPECT_EQ(chip.readsOf(0x1D), afterRead);
  (void)Step("addecode", 1);
  EXPECT_EQ(chip.readsOf(0x1D), afterRead + 1);
  // r = trunc(2n / 4095 / 14.389051 x 1000 x 65536); T = trunc((r - 256 R0) / (256 R0) / 0.004
  // x 65536 + 256 T0) with R0 = 18000, T0 = 25.
  const auto r = static_cast<int32_t>(2.0 * kCode / 4095.0 / 14.389051 * 1000.0 * 65536.0);
  const auto t =
      static_cast<int32_t>((r - 256.0 * 18000) / (256.0 * 18000) / 0.004 * 65536.0 + 256.0 * 25);
  const uint64_t coil = Step("adcoil");
  EXPECT_EQ(static_cast<int32_t>(coil >> 32), r);
  EXPECT_EQ(static_cast<int32_t>(coil & 0xFFFFFFFF), t);
}

}  // namespace
