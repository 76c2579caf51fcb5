// The AD584x closed-loop drivers through the driver test image, judged by the chip model: the
// probe at the alternate address, the calibrated control register and start, the focus position
// estimate against the module's lens, the lens temperature and thermal status, open-loop focus
// moves in both orientations, the focus notches, the stabiliser's drive and position, and the
// stabiliser position's pull on the focus sensor.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;
using Ad584x = drv_test::DriverScenario;

int32_t High(uint64_t packed) { return static_cast<int32_t>(packed >> 32); }
int32_t Low(uint64_t packed) { return static_cast<int32_t>(packed & 0xFFFFFFFF); }
uint64_t Word(int64_t value) { return static_cast<uint64_t>(value); }

class Ad5844 : public Ad584x {
 protected:
  /// Probes a chip strapped at 0x1C and hands it both calibration records.
  void Calibrated() {
    chip.Attach(camera.i2c_bus(0));
    Boot();
    errors_ = Step("errors", 0);
    ASSERT_EQ(Step("adprobe", 0), 0x5844u);
    ASSERT_EQ(Step("adoiscal"), 0x1Du);
    ASSERT_EQ(Step("adapscal"), 0u);
    board.RunFor(2ms);
  }

  rig::camera::Ad584xModule module{};
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, true, module};
  uint64_t errors_ = 0;
};

TEST_F(Ad5844, IsFoundAtTheAlternateAddressAndStartsWithBothBiasesOn) {
  Calibrated();
  EXPECT_EQ(Step("errors", 0), errors_) << "the failed read at 0x3C is taken back once";
  EXPECT_NE(log().find("AFDrv: IsAttached AD5844 succeed\n"), std::string::npos);
  EXPECT_EQ(chip.reg(0x02), 0x07BF);
  EXPECT_EQ(Step("adstart"), 0u);
  EXPECT_EQ(chip.reg(0x03), 0x00E3);
}

TEST_F(Ad5844, EstimatesTheLensWithinATenthOfAMicronWithAndWithoutItsOwnField) {
  Calibrated();
  for (const int drive : {0, 600, -600}) {
    EXPECT_EQ(Step("addrive", Word(drive)), 0u);
    board.RunFor(1ms);
    EXPECT_EQ(chip.focusDrive(), drive);
    for (const double z : {20.0, 85.0, 150.0, 220.0}) {
      chip.HoldLens(z);
      const double estimate = static_cast<int32_t>(Step("adpos")) / 256.0;
      EXPECT_NEAR(estimate, z, 0.1) << "drive " << drive;
    }
  }
}

TEST_F(Ad5844, ReadsItsLensTemperatureAndThermalShutdown) {
  Calibrated();
  chip.SetTemperature(45.0);
  EXPECT_EQ(chip.Frame()[8] | (chip.Frame()[7] & 0x0F) << 8, 1826);
  EXPECT_NEAR(static_cast<int32_t>(Step("adtemp")) / 1000.0, 44.93, 0.01);
  EXPECT_EQ(Step("adtsd"), 0u);
  chip.TripThermal();
  EXPECT_EQ(Step("adtsd"), 1u);
}

TEST_F(Ad5844, OpenLoopMovesSettleTheLensInBothOrientations) {
  Calibrated();
  for (const double g : {1.0, -1.0}) {
    chip.SetGravity(g);
    (void)Step("adgrav", Word(std::lround(g * 256)));
    for (const int32_t target : {10240, 30720}) {
      const auto drive = static_cast<int16_t>(Step("adol", Word(target)));
      // σ (z - r(g)) K / 256 with r(g) = neutral + (1 - g) half sag, σ = 1 / sensitivity.
      const double rest = module.neutralUm + (1 - g) * module.halfSagUm;
      const double expected =
          (target / 256.0 - rest) / module.sensitivityUmPerMa * rig::camera::kAd584xCountsPerMa;
      EXPECT_NEAR(drive, std::trunc(expected), 1.0);
      board.RunFor(30ms);
      EXPECT_EQ(chip.reg(0x06), ((drive & 0x7FF) | 0x1000));
      EXPECT_NEAR(chip.lensUm(), target / 256.0, 0.5) << "g " << g;
    }
  }
}

TEST_F(Ad5844, OnRevisionZeroHardwareWritesOnlyItsTrimAndInnerLoopAndNoDrive) {
  chip.SetRevision(0);
  Calibrated();
  bool trim = false, innerLoop = false;
  for (const auto& write : chip.writes()) {
    EXPECT_NE(write.reg, 0xFF) << "no fixed words";
    EXPECT_NE(write.reg, 0x0E) << "no fixed words";
    EXPECT_NE(write.reg, 0x0C) << "no driver words";
    EXPECT_FALSE(write.reg == 0x02 && write.value == 0x07BF) << "no control register";
    trim = trim || write.reg == 0x0A;
    innerLoop = innerLoop || write.reg == 0x1B;
  }
  EXPECT_TRUE(trim);
  EXPECT_TRUE(innerLoop);
  const std::string deprecated = "ERROR: deprecated hardware.  This device is not supported \n";
  const auto count = [&] {
    size_t n = 0;
    for (size_t at = log().find(deprecated); at != std::string::npos;
         at = log().find(deprecated, at + 1)) {
      ++n;
    }
    return n;
  };
  const size_t before = count();
  EXPECT_GE(before, 2u) << "each reset";
  const unsigned frames = chip.fastFrames();
  (void)Step("adois", Word(12800), Word(-7680));
  board.RunFor(1ms);
  EXPECT_EQ(chip.fastFrames(), frames) << "a stabiliser drive prints instead of writing";
  EXPECT_EQ(count(), before + 1);
}

TEST_F(Ad5844, KeepsBothFocusNotchesForTheNextInnerLoopProgramming) {
  Calibrated();
  EXPECT_EQ(Step("adnotch"), 0u);
  board.RunFor(2ms);
  // First notch 0.5, -0.25, 1, -1 in Q18: 0x20000, 0xF0000, 0x40000, 0xC0000.
  EXPECT_EQ(chip.reg(0x4A), 0x2000);
  EXPECT_EQ(chip.reg(0x4B), 0xF000);
  EXPECT_EQ(chip.reg(0x4C), 0x4000);
  EXPECT_EQ(chip.reg(0x4D), 0xC000);
  // Second notch 0.125, 0, -2, 3: 0x08000, 0, 0x80000, 0xC0000.
  EXPECT_EQ(chip.reg(0x4F), 0x0800);
  EXPECT_EQ(chip.reg(0x51), 0x8000);
  EXPECT_EQ(chip.reg(0x52), 0xC000);
}

/// The stabiliser position's pull on the focus sensor, for a wide module (0x17) with the same
/// interaction at both heights, and the gradients written to 0x45 and 0x46.
class Ad5844Interaction : public Ad5844 {
 protected:
  static uint64_t Term(uint64_t term, int32_t milli) {
    return term << 32 | static_cast<uint32_t>(milli);
  }
  /// c1..c5 = 0.5, 0.25, -0.75, 0.125, 0.5 at height N; micronsToB 2 codes a µm on both axes.
  void Calibrated(std::initializer_list<uint64_t> more) {
    chip.Attach(camera.i2c_bus(0));
    Boot();
    (void)Step("adchange", 8, 512);
    for (const auto& [term, milli] : {std::pair{0, 500}, {1, 250}, {2, -750}, {3, 125}, {4, 500}}) {
      (void)Step("adchange", 16, Term(term, milli));
    }
    for (const uint64_t change : more) (void)Step("adchange", 16, change);
    ASSERT_EQ(Step("adprobe", 0), 0x5844u);
    (void)Step("adoiscal");
    ASSERT_EQ(Step("adapscal"), 0u);
    board.RunFor(2ms);
  }
  size_t WritesTo(uint8_t reg) const {
    size_t n = 0;
    for (const auto& write : chip.writes()) n += write.reg == reg ? 1 : 0;
    return n;
  }
};

TEST_F(Ad5844Interaction, OffsetsTheFocusSensorByTheStabiliserPositionAndWritesItsGradients) {
  Calibrated({Term(5, 0)});
  // At (2, -4) µm: 0.5 x 2 + 0.25 x 4 + 0.75 x 4 - 0.125 x 8 + 0.5 x 16 = 12 µm.
  EXPECT_EQ(static_cast<int32_t>(Step("adinter", Word(2 * 256), Word(-4 * 256), 1)), 12 * 256);
  board.RunFor(1ms);
  // gX = (2 x 0.5 + 2 x 0.25 x 2 + 0.125 x -4) / 2 = 0.75; gY = (2 x -0.75 + 0.125 x 2 + 2 x 0.5
  // x -4) / 2 = -2.625; in Q11.
  EXPECT_EQ(chip.reg(0x45), 0x0600u);
  EXPECT_EQ(chip.reg(0x46), static_cast<uint16_t>(-5376));
  const size_t x = WritesTo(0x45), y = WritesTo(0x46);
  EXPECT_EQ(static_cast<int32_t>(Step("adinter", Word(2 * 256), Word(-4 * 256), 1)), 12 * 256);
  board.RunFor(1ms);
  EXPECT_EQ(WritesTo(0x45), x) << "an unchanged gradient is not sent again";
  EXPECT_EQ(WritesTo(0x46), y);
}

TEST_F(Ad5844Interaction, IsOffWhenNoCoefficientIsGivenAtTheSecondHeight) {
  // Only the constant term at height M, which takes no part in the test.
  Calibrated({Term(6, 5000)});
  const size_t x = WritesTo(0x45), y = WritesTo(0x46);
  EXPECT_EQ(Step("adinter", Word(2 * 256), Word(-4 * 256), 1), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(WritesTo(0x45), x);
  EXPECT_EQ(WritesTo(0x46), y);
}

TEST_F(Ad5844, DrivesTheStabiliserOpenLoopAndReadsItBack) {
  Calibrated();
  const uint64_t drives = Step("adois", Word(12800), Word(-7680));
  board.RunFor(1ms);
  // B^-1 × (50, -30) µm with the module's B: (511.98, -299.62) codes.
  const auto& b = module.positionPerDrive;
  const double det = b[0][0] * b[1][1] - b[0][1] * b[1][0];
  const double dx = (b[1][1] * 50 - b[0][1] * -30) / det;
  const double dy = (-b[1][0] * 50 + b[0][0] * -30) / det;
  EXPECT_NEAR(High(drives), std::trunc(dx), 1.0);
  EXPECT_NEAR(Low(drives), std::trunc(dy), 1.0);
  EXPECT_EQ(chip.stabiliserDrive(), (std::array<int16_t, 2>{static_cast<int16_t>(High(drives)),
                                                            static_cast<int16_t>(Low(drives))}));
  EXPECT_GE(chip.fastFrames(), 1u);
  const uint64_t position = Step("adoisrd");
  const std::array<double, 2> truth = chip.stabiliserUm();
  EXPECT_NEAR(High(position) / 256.0, truth[0], 1.0);
  EXPECT_NEAR(Low(position) / 256.0, truth[1], 1.0);
}

TEST_F(Ad5844, AFrameCycleTakesAFrameReadAFastFrameAndOneOrTwoFocusWritesOnTheBus) {
  Calibrated();
  (void)Step("adcycle", 2);  // both targets and both ringing modes sent once
  const auto& log = camera.i2c(0).log();
  const auto durations = [&](size_t from) {
    std::vector<int64_t> us;
    for (size_t i = from; i < log.size(); ++i) {
      us.push_back(
          std::chrono::duration_cast<std::chrono::microseconds>(log[i].ended - log[i].started)
              .count());
    }
    return us;
  };
  // At 1 MHz, a start, nine clocks a byte with the address, a stop: the 3-byte fast frame and a
  // 2-byte register write 38 µs each; the 14-byte frame read 1 + 15 x 9 + 1 = 137 µs of clocks,
  // with the time the driver takes to fill the FIFO behind its address on top. The staged writes
  // end after the step: the bus is let run before each count.
  const auto cycle = [&](uint64_t frames, uint64_t alternate) {
    board.RunFor(1ms);
    const size_t from = log.size();
    EXPECT_EQ(Step("adcycle", frames, alternate), 0u);
    board.RunFor(1ms);
    return durations(from);
  };
  const auto expectFrames = [](const std::vector<int64_t>& us, size_t frames, size_t writes) {
    ASSERT_EQ(us.size(), frames * (2 + writes));
    for (size_t f = 0; f < frames; ++f) {
      const int64_t* t = &us[f * (2 + writes)];
      EXPECT_GE(t[0], 137) << "frame read";
      EXPECT_LE(t[0], 160) << "frame read";
      for (size_t w = 1; w < 2 + writes; ++w) EXPECT_EQ(t[w], 38) << f << " " << w;
    }
    std::printf("frame cycle on the bus (µs):");
    for (const int64_t d : us) std::printf(" %lld", static_cast<long long>(d));
    std::printf("\n");
  };
  expectFrames(cycle(1, 0), 1, 1);
  // A focus step that changes the ringing mode adds the ringing word to the batch: 76 µs.
  (void)cycle(1, 1);
  expectFrames(cycle(3, 1), 3, 2);
}

TEST_F(Ad5844, ScalesBothStabiliserDrivesToTheDriveSumLimit) {
  chip.Attach(camera.i2c_bus(0));
  Boot();
  ASSERT_EQ(Step("adlimit", 0, 800), 0x5844u);
  ASSERT_EQ(Step("adoiscal"), 0x1Du);
  ASSERT_EQ(Step("adapscal"), 0u);
  const uint64_t drives = Step("adois", Word(12800), Word(-7680));
  board.RunFor(1ms);
  // B^-1 x (50, -30) µm gives (511, -299), 810 in sum: both scaled by 800 / 810.
  const auto& b = module.positionPerDrive;
  const double det = b[0][0] * b[1][1] - b[0][1] * b[1][0];
  const double dx = std::trunc((b[1][1] * 50 - b[0][1] * -30) / det);
  const double dy = std::trunc((-b[1][0] * 50 + b[0][0] * -30) / det);
  const double scale = 800.0 / (std::fabs(dx) + std::fabs(dy));
  EXPECT_NEAR(High(drives), std::trunc(dx * scale), 1.0);
  EXPECT_NEAR(Low(drives), std::trunc(dy * scale), 1.0);
  EXPECT_LE(std::abs(High(drives)) + std::abs(Low(drives)), 800);
  EXPECT_EQ(chip.stabiliserDrive()[0], High(drives));
}

TEST_F(Ad584x, AnAd5844OnTheDummyBusStartsWithoutTraffic) {
  Boot();
  EXPECT_EQ(Step("addummy"), 0u);
}

TEST_F(Ad584x, ProbesOnAnEmptyBusFindNothingAndLeaveTheErrorCount) {
  Boot();
  const uint64_t errors = Step("errors", 0);
  EXPECT_EQ(Step("adprobe", 0, 0), 0u);
  EXPECT_EQ(Step("adprobe", 0, 1), 0u);
  EXPECT_EQ(Step("adprobe", 0, 2), 0u);
  EXPECT_EQ(Step("errors", 0), errors) << "each failed identity read is taken back once";
  EXPECT_NE(log().find("Failed to instantiate CAutoFocusAD5843 for QF line"), std::string::npos);
  EXPECT_NE(log().find("rcv: 00 00 !!!!"), std::string::npos);
}

}  // namespace
