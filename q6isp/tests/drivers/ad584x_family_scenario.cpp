// The AD5843 and AD5842 through the driver test image, judged by the chip model: the AD5843's
// focus drive with its ringing register, its position estimate and lens temperature; the AD5842's
// test-mode access at reset, its half-difference estimate from the 6-byte frame and the coil read
// of register 0x1D on the thousandth call or a read.
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;

uint64_t Word(int64_t value) { return static_cast<uint64_t>(value); }
int32_t High(uint64_t v) { return static_cast<int32_t>(v >> 32); }
int32_t Low(uint64_t v) { return static_cast<int32_t>(v & 0xFFFFFFFF); }
/// The record change of `Camera Ver` (a further focus field, 100 + its number).
constexpr uint64_t kCameraVerField = 112;

uint16_t FocusWord(int32_t drive) { return static_cast<uint16_t>((drive & 0x7FF) | 0x1000); }

class Ad584xFamily : public drv_test::DriverScenario {
 protected:
  /// Probes the chip (a: 1 AD5843, 2 AD5842) and hands it both calibration records, with the
  /// record changes given ("adchange" a, b).
  void Calibrated(rig::camera::Ad584xChip& chip, uint64_t which, uint64_t id,
                  std::initializer_list<std::pair<uint64_t, uint64_t>> changes = {}) {
    chip.Attach(camera.i2c_bus(0));
    Boot();
    for (const auto& [change, value] : changes) (void)Step("adchange", change, value);
    ASSERT_EQ(Step("adprobe", 0, which), id);
    (void)Step("adoiscal");
    ASSERT_EQ(Step("adapscal"), 0u);
    board.RunFor(2ms);
  }

  /// Probes a smaller chip (a: 1 AD5843, 2 AD5842) and judges its construction reset by the chip
  /// model's log: none of the AD5844's own registers or fixed words, and `reg` := `value`, a write
  /// that only this chip's reset makes.
  void ExpectOwnConstructionReset(rig::camera::Ad584xChip& chip, uint64_t which, uint64_t id,
                                  uint8_t reg, uint16_t value) {
    ASSERT_EQ(Step("adprobe", 0, which), id);
    bool own = false;
    for (const auto& write : chip.writes()) {
      EXPECT_NE(write.reg, 0x56) << "the AD5844's inner-loop mode, 0x" << std::hex << write.value;
      EXPECT_NE(write.reg, 0x19) << "an AD5844 fixed word, 0x" << std::hex << write.value;
      EXPECT_FALSE(write.reg == 0x13 && write.value == 0x75D5) << "an AD5844 fixed word";
      own = own || (write.reg == reg && write.value == value);
    }
    EXPECT_TRUE(own) << "register 0x" << std::hex << +reg << " := 0x" << value;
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

TEST_F(Ad584xFamily, Ad5843ReadsItsThermalStatusOnItsThermalModuleWithoutADetectionRecord) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  // Module 25, version 17: the one module whose AD5843 reports thermal shutdowns. Without a
  // detection record there is nothing to test first, so register 0x28 is read at every call.
  Calibrated(chip, 1, 0x5843, {{5, 25}, {kCameraVerField, 17}});
  EXPECT_EQ(Step("adtsd"), 0u);
  EXPECT_EQ(chip.readsOf(0x28), 1u);
  chip.TripThermal();
  EXPECT_EQ(Step("adtsd"), 1u);
  EXPECT_EQ(chip.readsOf(0x28), 2u);
  EXPECT_EQ(chip.readsOf(0xFF), 0u) << "the AD5844's status register is not the AD5843's";
}

TEST_F(Ad584xFamily, Ad5843OnAnyOtherModuleReportsNoThermalShutdownWithoutTraffic) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Calibrated(chip, 1, 0x5843, {{5, 25}});  // version 0
  chip.TripThermal();
  EXPECT_EQ(Step("adtsd"), 0u);
  EXPECT_EQ(chip.readsOf(0x28), 0u);
}

/// An AD5843 start: the module, its build, the calibration option and the byte after it, and the
/// start word that register 0x03 must then hold.
struct StartCase {
  std::string name;
  uint8_t module, build, option, byteAfter;
  uint16_t start;
};

class Ad5843Start : public Ad584xFamily, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Ad5843Start, WritesTheStartWordOfItsModule) {
  const StartCase& c = GetParam();
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Calibrated(chip, 1, 0x5843, {{5, c.module}, {10, c.build}, {11, c.option}, {17, c.byteAfter}});
  EXPECT_EQ(Step("adstart"), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x03), c.start);
}

INSTANTIATE_TEST_SUITE_P(Ad584xFamily, Ad5843Start,
                         ::testing::Values(StartCase{"Module23BuildP", 23, 'P', 0, 2, 0x0703},
                                           StartCase{"Module24BuildP", 24, 'P', 0, 2, 0x0703},
                                           StartCase{"OptionTwoIsNotTheByteAfter", 23, 'P', 2, 0,
                                                     0x4F03},
                                           StartCase{"OtherBuild", 23, 'Q', 0, 2, 0x4F03},
                                           StartCase{"OtherModule", 25, 'P', 0, 2, 0x4F03}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Ad584xFamily, Ad5843ConstructionResetIsItsOwn) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  chip.Attach(camera.i2c_bus(0));
  Boot();
  // Its register 0x0E plays the AD5844's 0x11 with a default of its own.
  ExpectOwnConstructionReset(chip, 1, 0x5843, 0x0E, 0x0900);
}

TEST_F(Ad584xFamily, Ad5842ConstructionResetIsItsOwn) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  chip.Attach(camera.i2c_bus(0));
  Boot();
  ExpectOwnConstructionReset(chip, 2, 0x5842, 0x10, 0x1DDB);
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

TEST_F(Ad584xFamily, Ad5842CutsTheMacroDistanceFromTheEndThatGravityNarrows) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  chip.Attach(camera.i2c_bus(0));
  Boot();
  (void)Step("adchange", 0, 500);  // macro limit at 500 mm
  (void)Step("adchange", 1, 900);
  (void)Step("adchange", 2, 100);
  ASSERT_EQ(Step("adprobe", 0, 2), 0x5842u);
  (void)Step("adoiscal");
  ASSERT_EQ(Step("adapscal"), 0u);
  ASSERT_EQ(Step("adflim", 100, 900), 0u);
  // f = 4 mm, v = 500 f / (500 - f), cut = trunc((900 - 1000 |f - v| / (S / 8.9) - 100) / 2 + 0.5).
  const double f = 4.0, v = 500.0 * f / (500.0 - f);
  const double s = module.sensitivityUmPerMa / 8.9;
  const auto cut = static_cast<int32_t>((900.0 - 1000.0 * (v - f) / s - 100.0) * 0.5 + 0.5);
  ASSERT_GT(cut, 0);
  // The limits move with gravity: facing up the infinity end is cut, facing down the macro end.
  const int32_t highest = 100 + (801 * 255 >> 8);
  for (const auto& [g, inf, mac] :
       {std::tuple{256, 100 + cut, highest}, std::tuple{-256, 100, 900 - cut}}) {
    (void)Step("adgrav", Word(g));
    for (const auto& [p, code] : {std::pair{0, inf}, std::pair{255, mac}}) {
      (void)Step("adlogic", p);
      board.RunFor(1ms);
      EXPECT_EQ(chip.reg(0x06), FocusWord(2 * code - 1024)) << "g " << g << ", logical " << p;
    }
  }
}

TEST_F(Ad584xFamily, Ad5842ParksAndWakesItsFocusInTenBitCodes) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  Calibrated(chip, 2, 0x5842);
  ASSERT_EQ(Step("adflim", 100, 900), 0u);
  // Toward infinity: the lowest code, 100, as the drive 2 x 100 - 1024; the delay 33,333,000.
  EXPECT_EQ(Step("adpark", 1), uint64_t{33333000});
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x06), FocusWord(2 * 100 - 1024));
  // Toward standby: the mid position 512 is zero drive, written once.
  EXPECT_EQ(Step("adpark", 0), uint64_t{1} << 32 | 33333000);
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x06), FocusWord(0));
  const auto focusWrites = [&] {
    size_t n = 0;
    for (const auto& write : chip.writes()) n += write.reg == 0x06 ? 1 : 0;
    return n;
  };
  const size_t writes = focusWrites();
  EXPECT_EQ(Step("adpark", 0), uint64_t{1} << 32 | 33333000);
  board.RunFor(1ms);
  EXPECT_EQ(focusWrites(), writes) << "already at the mid position";
}

TEST_F(Ad584xFamily, Ad5842RingingWordFollowsTheActuatorTypeAndSwitchesWhole) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  chip.Attach(camera.i2c_bus(0));
  Boot();
  (void)Step("adchange", 4, 2 << 5);
  ASSERT_EQ(Step("adprobe", 0, 2), 0x5842u);
  (void)Step("adoiscal");
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x0F), 900u) << "type 2's word, written by the calibration's reset";
  EXPECT_EQ(Step("adarc", 0), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x0F), 0u);
  EXPECT_EQ(Step("adarc", 1), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x0F), 900u);
  // Its focus writes carry no ringing update, however large the step.
  EXPECT_EQ(Step("addrive", Word(600)), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x06), FocusWord(600));
  EXPECT_EQ(chip.reg(0x0F), 900u);
  (void)Step("adchange", 4, 1 << 5);
  (void)Step("adoiscal");
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x0F), 884u);
  (void)Step("adchange", 4, 5 << 5);
  (void)Step("adoiscal");
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x0F), 0u) << "an unknown type leaves the ringing control off";
}

TEST_F(Ad584xFamily, Ad5842DrivesTheStabiliserThroughItsCoilDirectionsAndReadsItBack) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  chip.Attach(camera.i2c_bus(0));
  Boot();
  (void)Step("adchange", 3, 1 << 3);  // the new calculation
  ASSERT_EQ(Step("adprobe", 0, 2), 0x5842u);
  (void)Step("adoiscal");
  ASSERT_EQ(Step("adapscal"), 0u);
  const uint64_t drives = Step("adois", Word(12800), Word(-7680));
  board.RunFor(1ms);
  // B^-1 x (50, -30) µm with the module's B.
  const auto& b = module.positionPerDrive;
  const double det = b[0][0] * b[1][1] - b[0][1] * b[1][0];
  EXPECT_NEAR(High(drives), std::trunc((b[1][1] * 50 - b[0][1] * -30) / det), 1.0);
  EXPECT_NEAR(Low(drives), std::trunc((-b[1][0] * 50 + b[0][0] * -30) / det), 1.0);
  EXPECT_EQ(chip.stabiliserDrive(), (std::array<int16_t, 2>{static_cast<int16_t>(High(drives)),
                                                            static_cast<int16_t>(Low(drives))}));
  const uint64_t position = Step("adoisrd");
  const std::array<double, 2> truth = chip.stabiliserUm();
  EXPECT_NEAR(High(position) / 256.0, truth[0], 1.0);
  EXPECT_NEAR(Low(position) / 256.0, truth[1], 1.0);
}

TEST_F(Ad584xFamily, Ad5842TakesItsFocusOffsetFromTheStoredImageDistanceOnBuild30) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  chip.Attach(camera.i2c_bus(0));
  Boot();
  constexpr int64_t kImage = 275251;  // 4.2 mm, Q16
  constexpr int64_t kPosition = 100;  // µm
  (void)Step("adchange", 10, 0x30);
  (void)Step("adchange", 12, kImage);
  (void)Step("adchange", 13, kPosition);
  for (const uint64_t option : {0u, 1u << 6}) {  // the table model, then the delta model
    (void)Step("adchange", 11, option);
    ASSERT_EQ(Step("adprobe", 0, 2), 0x5842u);
    ASSERT_EQ(Step("adapscal"), 0u);
    // Offset = Di x 1000 / 256 - z x 256 (Q8 µm); image distance of z = 0: trunc(offset x 0.256).
    const int64_t offset = kImage * 1000 / 256 - kPosition * 256;
    EXPECT_EQ(static_cast<int32_t>(Step("adoptic", 0)), static_cast<int32_t>(offset * 256 * 0.001));
  }
}

}  // namespace
