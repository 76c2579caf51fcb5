// The AD5840 and AD5841 drivers against their chip model: what the probes put on the bus, what
// reaches the registers, where the focus coil is driven, and where the stabiliser is against the
// model's own position. Expected codes are the chips' codings or the model's physics.
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

#include "q6isp/drivers/FOCUS/ad5840/CAutoFocusAD5840.h"
#include "q6isp/drivers/FOCUS/tests/bus_double.h"
#include "rig/devices/camera/chips/ad5840/ad5840_chip.h"

namespace focus_test {
namespace {

using q6isp::focus::AD5840Calibration;
using rig::camera::Ad5840Chip;

using Probe = CAutoFocusDevice* (*)(CSMBusController*, const char*, CObject*,
                                    const sCImageSensorInfo*, unsigned long);

// Leaves out the time that the model records with each write, so whole sequences can be compared
// with ==.
struct Write {
  uint8_t reg;
  uint16_t value;
  bool operator==(const Write&) const = default;
};

// Tests that care about the pause between two writes go back to `chip.writes()` and its `at`
// instead.
std::vector<Write> Writes(const Ad5840Chip& chip) {
  std::vector<Write> out;
  for (const auto& w : chip.writes()) out.push_back({w.reg, w.value});
  return out;
}

/// The DAC that the chip's focus code stands for.
int DacOf(const Ad5840Chip& chip) { return (chip.focusDrive() + 1024) / 2; }

// Both chip models exist in every test but answer only once attached. They share the same two bus
// addresses, so attaching one takes the place of the other. A driver is a local of its test and
// therefore dies before the bus and board it refers to.
class AD5840 : public testing::Test {
 protected:
  // Attaches the chip before probing, since the probe reads its identity from the bus. The caller
  // owns the driver. A refused probe gives a null pointer, which is why the tests assert on it
  // before use. The downcast relies on each class's `IsAttached` creating that class.
  template <typename Driver>
  std::unique_ptr<Driver> Found(Ad5840Chip& chip) {
    chip.Attach(wires);
    auto* found = Driver::IsAttached(bus.Controller(), "AF", nullptr, nullptr, 0);
    return std::unique_ptr<Driver>(static_cast<Driver*>(found));
  }

  rig::Board board;
  rig::I2cBus wires;
  BusDouble bus{board, wires};
  Ad5840Chip chip40{board, rig::camera::kAD5840, rig::camera::kAD5840DefaultModule};
  Ad5840Chip chip41{board, rig::camera::kAD5841, rig::camera::kAD5841DefaultModule};
};

TEST_F(AD5840, ProbesOnAnEmptyBusReadOnceEachAndOnlyTheAD5840TakesItsErrorBack) {
  EXPECT_EQ(CAutoFocusAD5841::IsAttached(bus.Controller(), "AF", nullptr, nullptr, 0), nullptr);
  // The order of the two probes matters: the AD5841's failed read leaves the count at 1, and the
  // AD5840's failure then has to leave it at 1 too, not 2 and not 0.
  EXPECT_EQ(bus.errors, 1) << "the revision read stays counted";
  EXPECT_EQ(CAutoFocusAD5840::IsAttached(bus.Controller(), "AF", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(bus.errors, 1);
  EXPECT_EQ(bus.addresses, (std::vector<uint8_t>{0x0E, 0x0E}));
}

TEST_F(AD5840, EachProbeTakesOnlyItsOwnChip) {
  struct Case {
    Ad5840Chip* chip;
    Probe probe;
    uint32_t id;  ///< 0: refused.
  };
  const Case cases[] = {
      {&chip40, &CAutoFocusAD5841::IsAttached, 0},       // revision 2, not 1
      {&chip40, &CAutoFocusAD5840::IsAttached, 0x5840},  //
      {&chip41, &CAutoFocusAD5840::IsAttached, 0},       // identity 2
      {&chip41, &CAutoFocusAD5841::IsAttached, 0x5841},
  };
  // Attaching inside the loop puts the case's own chip on the shared addresses, so each probe
  // meets exactly one chip.
  for (const Case& c : cases) {
    c.chip->Attach(wires);
    std::unique_ptr<CAutoFocusDevice> found(c.probe(bus.Controller(), "AF", nullptr, nullptr, 0));
    EXPECT_EQ(found != nullptr ? found->IDGet() : 0, c.id);
    // A refusal by identity or revision is not a bus failure: the reads themselves succeed, so
    // nothing may be counted.
    EXPECT_EQ(bus.errors, 0);
  }
}

TEST_F(AD5840, ConstructionResetsEachChipWithItsSequence) {
  auto ad5840 = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(ad5840, nullptr);
  // The first write is focus code 0, which is mid-scale (DAC 512). The pause measured below lies
  // between it and the control write of 0x0100.
  const std::vector<Write> reset40 = {
      {0x0D, 0x0000}, {0x02, 0x0100}, {0x02, 0x0000}, {0x04, 0x0020}, {0x05, 0x0000},
      {0x06, 0x0000}, {0x07, 0x1919}, {0x08, 0x7809}, {0x02, 0x00BF}, {0x03, 0xE003},
      {0x04, 0x003F}, {0x09, 0xC3CA}, {0x0A, 0x0268}, {0x0B, 0x0000}, {0x0C, 0x0000},
      {0x0D, 0x0000}, {0x09, 0x0000}};
  EXPECT_EQ(Writes(chip40), reset40);
  EXPECT_GE(chip40.writes()[1].at - chip40.writes()[0].at, 20 * kTick);

  // From here the AD5841 model answers at both addresses; the AD5840 driver is still alive but has
  // lost its chip.
  auto ad5841 = Found<CAutoFocusAD5841>(chip41);
  ASSERT_NE(ad5841, nullptr);
  // Unlike the AD5840's sequence, this one starts with the control register and writes the focus
  // drive (0x06) only near the end. The 0x0274 in register 0x0C is 628, the same arc word that
  // actuator type 0x25 gets in the actuator type test.
  const std::vector<Write> reset41 = {
      {0x02, 0x0100}, {0x02, 0x0080}, {0x0C, 0x0274}, {0x08, 0x1919},
      {0x09, 0x009F}, {0x0B, 0x0009}, {0x07, 0x8080}, {0x0D, 0x03E9},
      {0x11, 0x1DE3}, {0x12, 0x1010}, {0x02, 0x00BF}, {0x03, 0xE003},
      {0x04, 0x1000}, {0x05, 0x0000}, {0x06, 0x0000}, {0x07, 0x0000}};
  EXPECT_EQ(Writes(chip41), reset41);
  // Counting from 0, write 11 is {0x03, 0xE003} and write 12 is {0x04, 0x1000}, so the pause
  // follows the control set-up and precedes the last four writes.
  EXPECT_GE(chip41.writes()[12].at - chip41.writes()[11].at, 2 * kTick);
}

TEST_F(AD5840, AnUnsupportedRevisionIsNotConfiguredAndSendsNoDriveFrames) {
  // Has to come before the driver is made, because construction already chooses its sequence by
  // the revision.
  chip40.SetRevision(1);
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  // Only the first two writes and the last one of the full sequence remain; the set-up between
  // them is skipped.
  EXPECT_EQ(Writes(chip40), (std::vector<Write>{{0x0D, 0}, {0x02, 0x0100}, {0x09, 0}}));
  driver->OisSetRawActuatorValue(100, 100);
  EXPECT_TRUE(chip40.driveFrames().empty());
  // Revisions below 2 take a 10-bit code and the sign apart.
  EXPECT_EQ(driver->sendBiDirPosition(0), 0u);
  // DAC 0 is code 2 * 0 - 1024 = -1024, whose low ten bits are all zero. Without the sign register
  // it would read as mid-scale.
  EXPECT_EQ(chip40.reg(0x0F), 0x00FF);
  EXPECT_EQ(chip40.focusDrive(), -1024);
  EXPECT_EQ(driver->sendBiDirPosition(600), 0u);
  EXPECT_EQ(chip40.reg(0x0F), 0x0000);
  // 2 * 600 - 1024 = 176, positive, so the sign register has to be cleared again after the
  // negative code before it.
  EXPECT_EQ(chip40.focusDrive(), 176);
}

TEST_F(AD5840, MovesCodeTheDacAroundMidScaleAndPickTheModeByTheStep) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->MoveToPosition(128), 0);
  // The code is twice the DAC less 1024: 2 * 530 - 1024 = 36 = 0x24.
  EXPECT_EQ(chip40.reg(0x0D), 0x0024) << "DAC 530";
  EXPECT_EQ(chip40.reg(0x0A), 0x0268) << "18 codes from 512";
  EXPECT_EQ(driver->MoveToPosition(255), 0);
  EXPECT_EQ(DacOf(chip40), 790);
  // The step is measured from the last DAC written, not from mid-scale: 790 - 530 = 260. A small
  // step keeps mode 0x0268, a large one takes 0x0368.
  EXPECT_EQ(chip40.reg(0x0A), 0x0368) << "260 codes from 530";
  EXPECT_EQ(driver->FocusDACPositionGet(), 790);
}

TEST_F(AD5840, TheFocusCurrentShrinksTheStabilisersDriveBudget) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  struct Case {
    uint16_t dac;
    short sumAtLimit;  ///< |x| + |y| that first counts as saturated.
  };
  // The budget falls by what the focus code takes. DAC 1023 is code 1022 and 1864 + 1022 = 2886;
  // DAC 0 is code -1024 and 1862 + 1024 = 2886.
  for (const Case c : {Case{1023, 1864}, Case{0, 1862}}) {
    (void)driver->sendBiDirPosition(c.dac);
    // One count below the limit: for 1864 this is 932 and 931. Both are far from the ±1023 of a
    // single coil, so only the sum can decide the result.
    driver->OisSetRawActuatorValue(static_cast<short>(c.sumAtLimit / 2),
                                   static_cast<short>(c.sumAtLimit - c.sumAtLimit / 2 - 1));
    EXPECT_EQ(driver->OisGetActuatorIsSaturated(), 0) << c.dac;
    driver->OisSetRawActuatorValue(static_cast<short>(c.sumAtLimit / 2),
                                   static_cast<short>(c.sumAtLimit - c.sumAtLimit / 2));
    EXPECT_EQ(driver->OisGetActuatorIsSaturated(), 1) << c.dac;
  }
}

TEST_F(AD5840, GravityMovesEachEndOfTheTravelBetweenItsLimits) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  driver->FocusLimitsSet(267, 792);  // margin trunc(512 / 2.2) >> 1 = 116: neutral 383..676
  const auto ends = [&] {
    (void)driver->MoveToPosition(0);
    const int low = DacOf(chip40);
    (void)driver->MoveToPosition(255);  // target 790
    return std::pair{low, DacOf(chip40)};
  };
  // Gravity -1 equals the driver's starting value, so this call changes nothing and the full range
  // stays. The same -1 g reached from another gravity gives 676 as the upper end, as the last case
  // below shows.
  EXPECT_EQ(driver->UpdateZGravity(-1.0F, true), 0);
  EXPECT_EQ(ends(), std::pair(267, 790)) << "the last gravity starts at -1";
  struct Case {
    float gz;
    int low, high;
  };
  // Each case differs from the gravity before it, or it would be ignored. At 0 g an end lies
  // halfway between its limit and its neutral: (267 + 383) / 2 = 325 and (676 + 792) / 2 = 734. At
  // 1 g the low end is the neutral 383 and the high end is free; at -1 g it is the other way
  // round.
  for (const Case c : {Case{0.0F, 325, 734}, Case{1.0F, 383, 790}, Case{-1.0F, 267, 676}}) {
    EXPECT_EQ(driver->UpdateZGravity(c.gz, false), 0);
    EXPECT_EQ(ends(), std::pair(c.low, c.high)) << c.gz;
  }
  // The limits follow gravity whatever the power state; a repeated gravity changes nothing.
  EXPECT_EQ(driver->PowerStateGet(), 1u);
  (void)driver->MoveToPosition(255);
  chip40.ClearWrites();
  // The last case left gravity at -1, so this is a repeat and must not reach the bus even with
  // writing asked for.
  EXPECT_EQ(driver->UpdateZGravity(-1.0F, true), 0);
  EXPECT_TRUE(chip40.writes().empty());
  EXPECT_EQ(driver->UpdateZGravity(1.0F, true), 0);
  // At -1 g the move to 255 was held at 676, but its target of 790 was kept. The new limits allow
  // it, so the gravity update alone moves the lens there.
  EXPECT_EQ(DacOf(chip40), 790) << "moved to the target within the new limits";
}

/// The calibration in use, changed by `edit`, handed back.
template <typename Edit>
void Recalibrate(COisDevice& driver, Edit edit) {
  // Starting from the calibration in use means that `edit` needs to set only the fields a test is
  // about.
  sOisCalData record{};
  driver.OisCalibrationDataGet(&record);
  AD5840Calibration c = AD5840Calibration::From(record);
  edit(c);
  const sOisCalData changed = c.Record();
  // Setting a calibration also resets the chip, so registers are written again and a test that
  // compares writes has to allow for them.
  driver.OisCalibrationDataSet(&changed);
}

TEST_F(AD5840, TheMarginFollowsTheSensitivityAndTheStartStep) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  struct Case {
    float sensitivity;
    uint8_t startValid;
    int low, high;  ///< The neutral ends, seen at 0 g.
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With a valid start step the low neutral comes from the step, 300 + 29 = 329, while the high
  // one keeps the sensitivity's 676. Zero, negative and NaN sensitivities give no margin and leave
  // the full range. A tiny one gives a margin wider than the range, and both ends meet at (267 +
  // 792) / 2 = 529.
  for (const Case c :
       {Case{2.2F, 1, (267 + 329) / 2, (676 + 792) / 2}, Case{0.0F, 0, 267, 792},
        Case{-3.0F, 0, 267, 792}, Case{nan, 0, 267, 792}, Case{1e-30F, 0, 529, 529}}) {
    Recalibrate(*driver, [&](AD5840Calibration& cal) {
      cal.vcmSensitivity = c.sensitivity;
      cal.vcmStartStepDAC = 300;  // + trunc(128 / 2.2) >> 1 = 329
      cal.vcmStartStepValid = c.startValid;
    });
    // The 0.5 g step before 0 g is needed because a repeated gravity is ignored: from the second
    // case on, the driver would already be at 0 g and keep the limits of the case before.
    driver->FocusLimitsSet(267, 792);
    (void)driver->UpdateZGravity(0.5F, false);
    (void)driver->UpdateZGravity(0.0F, false);
    (void)driver->MoveToPosition(0);
    EXPECT_EQ(DacOf(chip40), c.low) << c.sensitivity;
    (void)driver->MoveToPosition(255);
    // Logical position 255 stops at 790, just short of a limit of 792, so an open upper end is
    // seen as 790.
    EXPECT_EQ(DacOf(chip40), std::min(c.high, 790)) << c.sensitivity;
  }
}

TEST_F(AD5840, StandbyParksAtMidScaleAndTheRampsTakeOneCallEach) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->Standby(false), 0u);
  unsigned delay = 0;
  // 0 means that a move was made and its delay has to be waited out; the next call returns 1
  // because the lens is already at infinity.
  EXPECT_EQ(driver->StandbyToInfinity(&delay), 0);
  EXPECT_EQ(delay, 33333000u);
  EXPECT_EQ(DacOf(chip40), 267);
  EXPECT_EQ(chip40.reg(0x0A), 0x0368) << "245 codes from mid-scale";
  EXPECT_EQ(driver->StandbyToInfinity(&delay), 1);
  // Both calls return 1, so only the power state tells them apart: the first parks the coil at
  // code 0 and stays awake, the second puts the driver in standby.
  EXPECT_EQ(driver->InfinityToStandby(&delay), 1);
  EXPECT_EQ(chip40.focusDrive(), 0);
  EXPECT_EQ(driver->PowerStateGet(), 2u) << "parked, still awake";
  EXPECT_EQ(driver->InfinityToStandby(&delay), 1);
  EXPECT_EQ(driver->PowerStateGet(), 1u);
}

TEST_F(AD5840, AStabiliserMoveDrivesTheCoilsAndTheHallReadingFindsTheModelsPosition) {
  auto ad5840 = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(ad5840, nullptr);
  int x = 0, y = 0;
  EXPECT_EQ(ad5840->OisMoveToPosition(2560, 0, &x, &y), 0);
  // Byte 0 is mode 0 with 7 as the high bits of both axes. X is then 0x789, or 1929 - 2048 = -119,
  // and Y is 0x788, or -120.
  EXPECT_EQ(chip40.driveFrames().back(), (std::vector<uint8_t>{0x3F, 0x89, 0x88}));
  // 2560 is 10 µm in Q8; the position reported back is 2548, about 9.95 µm.
  EXPECT_EQ(std::pair(x, y), std::pair(2548, 1));
  for (const auto [tx, ty] : {std::pair{2560, 0}, {-7680, 5120}, {6400, 6400}, {0, -20000}}) {
    (void)ad5840->OisMoveToPosition(tx, ty, &x, &y);
    (void)ad5840->OisGetPosition(&x, &y, true);
    const auto truth = chip40.stabiliserUm();
    EXPECT_NEAR(x / 256.0, truth[0], 0.5) << tx << ", " << ty;
    EXPECT_NEAR(y / 256.0, truth[1], 0.5) << tx << ", " << ty;
    // Only X is held to its target. Y is compared with the model's true position alone.
    EXPECT_NEAR(truth[0], tx / 256.0, 0.2);
  }
}

TEST_F(AD5840, TheAD5841sOldAndNewCalculationsBothFindTheModelsPosition) {
  auto driver = Found<CAutoFocusAD5841>(chip41);
  ASSERT_NE(driver, nullptr);
  driver->OisSetRawActuatorValue(-119, -120);
  // The same coil codes as in the AD5840's frame, 0x789 and 0x788, but with mode 2 in the top
  // bits: 0x3F becomes 0xBF.
  EXPECT_EQ(chip41.driveFrames().back(), (std::vector<uint8_t>{0xBF, 0x89, 0x88}));
  EXPECT_EQ(chip41.driveFrameMode(), 2u);
  // Takes the chip as a parameter because the driver stays the same while the model behind it is
  // exchanged.
  const auto check = [&](Ad5840Chip& chip, const char* what) {
    for (const auto [tx, ty] : {std::pair{2560, 0}, {-7680, 5120}, {10000, 9000}}) {
      int x = 0, y = 0;
      (void)driver->OisMoveToPosition(tx, ty, &x, &y);
      (void)driver->OisGetPosition(&x, &y, true);
      const auto truth = chip.stabiliserUm();
      EXPECT_NEAR(x / 256.0, truth[0], 0.5) << what << " " << tx << ", " << ty;
      EXPECT_NEAR(y / 256.0, truth[1], 0.5) << what << " " << tx << ", " << ty;
    }
  };
  check(chip41, "old");

  // Takes chip41's place on the bus. The driver was set up on the other chip, so the recalibration
  // below, with its reset, is what configures this one.
  Ad5840Chip calibrated(board, rig::camera::kAD5841, rig::camera::kAD5841Module);
  calibrated.Attach(wires);
  const auto& values = rig::camera::kAD5841Calibration;
  Recalibrate(*driver, [&](AD5840Calibration& c) {
    // Added to the flags in use rather than assigned, so that the other calibration flags survive.
    c.flags |= AD5840Calibration::kUsingNewCalculation;
    for (int i = 0; i < 2; ++i) {
      c.hToMicrons[i] = values.hToMicrons[i];
      c.emCoupling[i] = values.emCoupling[i];
      c.neutralHallPosition[i] = values.neutralHallPosition[i];
      c.micronsToB[i] = values.micronsToB[i];
      c.radiansFromXtoH[i] = values.radiansFromXtoH[i];
      c.radiansFromXtoB[i] = values.radiansFromXtoB[i];
    }
    c.focusActuatorId = 0x20;
  });
  check(calibrated, "new");
}

TEST_F(AD5840, TheAD5841ClampsEachCoilHarderWithoutBoost) {
  auto driver = Found<CAutoFocusAD5841>(chip41);
  ASSERT_NE(driver, nullptr);
  (void)driver->OisMoveToPosition(0, 90000, nullptr, nullptr);
  EXPECT_EQ(chip41.stabiliserDrive(), (std::array<int16_t, 2>{682, -682}));
  driver->TilvarBoostEnable(true);
  (void)driver->OisMoveToPosition(0, 90000, nullptr, nullptr);
  EXPECT_EQ(chip41.stabiliserDrive(), (std::array<int16_t, 2>{1023, -1023}));
  struct Case {
    short x, y;
    bool boost;
    int saturated;
  };
  // The limit applies to each coil, not to a shared sum: 1000 and 1000 with boost are not
  // saturated, although their sum of 2000 would exceed the AD5840's budget. A coil counts as
  // saturated on reaching its limit, 682 without boost and 1023 with it.
  for (const Case c :
       {Case{682, 0, false, 1}, Case{682, 0, true, 0}, Case{1023, 0, true, 1},
        Case{1023, 0, false, 1}, Case{1000, 1000, true, 0}, Case{1023, 1023, true, 1}}) {
    driver->TilvarBoostEnable(c.boost);
    driver->OisSetRawActuatorValue(c.x, c.y);
    EXPECT_EQ(driver->OisGetActuatorIsSaturated(), c.saturated) << c.x << " " << c.boost;
  }
}

TEST_F(AD5840, AMoveBeyondTheDriveBudgetIsScaledWithinIt) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  (void)driver->sendBiDirPosition(1023);  // budget 1864
  (void)driver->OisMoveToPosition(0, 90000, nullptr, nullptr);
  const auto drive = chip40.stabiliserDrive();
  EXPECT_LE(std::abs(drive[0]) + std::abs(drive[1]), 1864);
  // The lower bound shows that the drive was scaled onto the budget and not merely cut short; the
  // two counts allow for rounding each coil to a whole code.
  EXPECT_GE(std::abs(drive[0]) + std::abs(drive[1]), 1862);
  // Out of the coils' reach: the position of the largest drive in that direction.
  int x = 100000, y = 0;
  // The position is passed by reference and replaced. The result is near 20000, about 78 µm, with
  // Y kept within 1 µm of the requested direction.
  EXPECT_EQ(driver->OisPositionConstrained(x, y), 0);
  EXPECT_GT(x, 19000);
  EXPECT_LT(x, 21000);
  EXPECT_LT(std::abs(y), 256);
  int inX = 2560, inY = -2560;
  (void)driver->OisPositionConstrained(inX, inY);
  EXPECT_EQ(std::pair(inX, inY), std::pair(2560, -2560));
  // Within reach but beyond the travel.
  Recalibrate(*driver, [](AD5840Calibration& c) {
    // 5000 is about 19.5 µm, well inside the coils' reach, so the hard stop and not the drive
    // budget decides the result below.
    c.hardStopPX = 5000;
    c.hardStopNX = -25600;
    c.hardStopPY = 25600;
    c.hardStopNY = -25600;
  });
  int farX = 7680, farY = 0;
  (void)driver->OisPositionConstrained(farX, farY);
  EXPECT_EQ(std::pair(farX, farY), std::pair(5000, 0));
}

TEST_F(AD5840, DegenerateCalibrationsGiveBoundedDrivesAndPositions) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  // With equal B directions both coils push along one line, so the drive equations have no
  // inverse; the zeroed gains remove further divisors. The results need not be meaningful, only
  // finite and in range.
  Recalibrate(*driver, [](AD5840Calibration& c) {
    c.radiansFromXtoB[1] = c.radiansFromXtoB[0];  // k = 0
    c.micronsToB[0] = 0;
    c.emCoupling[1] = 0;
    c.hToMicrons[0] = 0;
  });
  int x = 0, y = 0;
  (void)driver->OisMoveToPosition(2560, 1280, &x, &y);
  for (const int16_t drive : chip40.stabiliserDrive()) EXPECT_LE(std::abs(drive), 1023);
  (void)driver->OisGetPosition(&x, &y, true);
  // 128000 is 500 µm in Q8.
  EXPECT_LE(std::abs(x), 128000);
  EXPECT_LE(std::abs(y), 128000);
}

TEST_F(AD5840, TheStabiliserSlotsPassOnTheBussFailures) {
  auto driver = Found<CAutoFocusAD5841>(chip41);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->OisSetRawActuatorValue(100, -100), 0);
  EXPECT_EQ(driver->OisTriggerPositionRead(), 0);
  // Removes only the stream port, which carries drive and measurement frames. The register port
  // still answers until it is detached below.
  wires.Detach(0x0F);
  EXPECT_EQ(driver->OisSetRawActuatorValue(200, -200), 1);
  EXPECT_EQ(driver->OisTriggerPositionRead(), 1);
  short x = 0, y = 0;
  driver->OisGetRawActuatorValue(&x, &y);
  EXPECT_EQ(std::pair(x, y), (std::pair<short, short>(200, -200))) << "kept as if sent";
  wires.Detach(0x0E);
  sOisCalData record{};
  driver->OisCalibrationDataGet(&record);
  EXPECT_EQ(driver->OisCalibrationDataSet(&record), 1) << "the reset's result";
}

TEST_F(AD5840, AnAxisWithoutCouplingAddsNothingToTheAD5840sPosition) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  Recalibrate(*driver, [](AD5840Calibration& c) { c.emCoupling[1] = 0; });
  // Hall Y is held away from zero on purpose: with its coupling at 0, a contribution from these 50
  // counts would show up in both results.
  chip40.HoldHall(100, 50);
  int x = 0, y = 0;
  (void)driver->OisGetPosition(&x, &y, true);
  // Hall X alone: 100 counts of 41/241 µm along 7π/4, 12.030 µm each way.
  EXPECT_NEAR(x, 3079.6, 1.0);
  EXPECT_NEAR(y, -3079.6, 1.0);
}

TEST_F(AD5840, FramesDecodeTwelveBitSamplesAndTheLongFrameBringsTheTemperature) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  // The lowest 12-bit value and the one with every bit set: without sign extension they would come
  // out as 2048 and 4095.
  chip40.HoldHall(-2048, -1);
  short hx = 0, hy = 0;
  (void)driver->OisGetRawSensorMeasurement(&hx, &hy, true, nullptr, nullptr);
  EXPECT_EQ(std::pair(hx, hy), (std::pair<short, short>(-2048, -1)));
  EXPECT_EQ(driver->OisLastTemperatureGet(), 25) << "raw 2134";

  // Triggered reads: 1000 short frames, then a long one, whose temperature the decode takes.
  for (int i = 0; i < 1000; ++i) driver->OisTriggerPositionRead();
  chip40.SetTemperature(40.1);  // raw 2242
  driver->OisTriggerPositionRead();
  // The last 1001 reads are the triggered ones; the direct read at the start of the test is left
  // out.
  const std::vector<size_t> lengths(chip40.frameReads().end() - 1001, chip40.frameReads().end());
  EXPECT_EQ(std::count(lengths.begin(), lengths.end() - 1, 3u), 1000);
  EXPECT_EQ(lengths.back(), 5u);
  // Triggering only fetches the frame. The temperature changes when the frame is decoded, by the
  // call with `read` false that follows.
  EXPECT_EQ(driver->OisLastTemperatureGet(), 25);
  (void)driver->OisGetRawSensorMeasurement(&hx, &hy, false, nullptr, nullptr);
  EXPECT_EQ(driver->OisLastTemperatureGet(), 40);
  chip40.SetTemperature(60.1);  // raw 2386
  driver->OisTriggerPositionRead();
  (void)driver->OisGetRawSensorMeasurement(&hx, &hy, false, nullptr, nullptr);
  EXPECT_EQ(driver->OisLastTemperatureGet(), 40) << "a short frame carries none";

  unsigned short temperature = 0;
  // Read from the chip's temperature register, so it has the new value although the last frame
  // carried none.
  EXPECT_EQ(driver->OisTemperatureGet(&temperature), 0);
  EXPECT_EQ(temperature, 60);  // (2386 - 1953.76) / 7.1917
}

TEST_F(AD5840, TheAD5841ConvertsItsFrameTemperatureWithItsOwnLine) {
  auto driver = Found<CAutoFocusAD5841>(chip41);
  ASSERT_NE(driver, nullptr);
  // Chosen so that the two conversions give different whole degrees: (2128 - 1948) / 7.2 = 25.0,
  // but (2128 - 1953.76) / 7.1917 = 24.2.
  chip41.SetTemperature(24.228);  // raw 2128
  ASSERT_EQ(chip41.temperatureCode(), 2128);
  (void)driver->OisGetRawSensorMeasurement(nullptr, nullptr, true, nullptr, nullptr);
  EXPECT_EQ(driver->OisLastTemperatureGet(), 25) << "(2128 - 1948) / 7.2";
  unsigned short temperature = 0;
  (void)driver->OisTemperatureGet(&temperature);
  EXPECT_EQ(temperature, 24) << "the register with the AD5840's line";
}

TEST_F(AD5840, TheCurrentTrackersFollowTheDrivesSlowly) {
  auto driver = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(driver, nullptr);
  // Enough calls for the trackers to settle. The opposite signs do not cancel, since each axis is
  // tracked by magnitude.
  for (int i = 0; i < 900; ++i) driver->OisSetRawActuatorValue(100, -100);
  EXPECT_EQ(driver->OisGetMeanTilvarCurrent(), 19) << "trackers 800, 800";
  EXPECT_EQ(driver->OisStandby(), 0);
  // Standby clears the trackers at once instead of letting them decay.
  EXPECT_EQ(driver->OisGetMeanTilvarCurrent(), 0);
  EXPECT_EQ(chip40.stabiliserDrive(), (std::array<int16_t, 2>{0, 0}));
}

TEST_F(AD5840, TheActuatorTypeSetsTheArcWordAndTheSoftLandingStep) {
  auto driver = Found<CAutoFocusAD5841>(chip41);
  ASSERT_NE(driver, nullptr);
  struct Case {
    uint8_t id;
    uint16_t arc;
    uint16_t step;
  };
  for (const Case c : {Case{0x12, 671, 230}, Case{0x25, 628, 170}, Case{0x31, 0, 255}}) {
    chip41.ClearWrites();
    // The reset that comes with the new calibration is what writes the arc word of this type to
    // register 0x0C.
    Recalibrate(*driver, [&](AD5840Calibration& cal) { cal.focusActuatorId = c.id; });
    EXPECT_EQ(chip41.reg(0x0C), c.arc) << int{c.id};
    CAutoFocusSoftwareSlewRateConfigGet record{};
    driver->SoftwareSlewRateControlConfigGet(&record, true);
    EXPECT_EQ(record.maximumStep, c.step);
    EXPECT_EQ(record.softLandingLimit, 255);
  }
  // Toward macro: the ten fields in order.
  CAutoFocusSoftwareSlewRateConfigGet macro{};
  driver->SoftwareSlewRateControlConfigGet(&macro, false);
  const auto fields =
      std::tuple(macro.softLandingLimit, macro.softLandingStepSize, macro.softLandingStepDelay,
                 macro.slewLimit, macro.slewStepSize, macro.slewStepDelay, macro.stepControl,
                 macro.rate, macro.maximumStep, macro.buffer);
  EXPECT_EQ(fields, std::tuple(0, 1, 16667u, 255, 1, 1000u, 0, 1, 255, 0u));
}

TEST_F(AD5840, TravelLimitsComeFromTheHardStops) {
  auto ad5841 = Found<CAutoFocusAD5841>(chip41);
  ASSERT_NE(ad5841, nullptr);
  const auto stops = [](AD5840Calibration& c) {
    c.hardStopPX = 60000;
    c.hardStopNX = -60000;
    c.hardStopPY = 20000;
    c.hardStopNY = -30000;
    c.focusActuatorId = 0x10;
  };
  Recalibrate(*ad5841, stops);
  using Limits = std::array<int, 4>;
  const auto limits = [](COisDevice& d, bool inner, bool unlimited) {
    Limits l{};
    d.OisTravelLimitsGet(&l[0], &l[1], &l[2], &l[3], inner, unlimited);
    return l;
  };
  EXPECT_EQ(limits(*ad5841, false, false), (Limits{60000, -60000, 20000, -30000}));
  // The inner limits first take 8960 (35 µm) off each stop: 20000 becomes 11040 and -30000 becomes
  // -21040. X would be 51040 and is capped at 44800 (175 µm).
  EXPECT_EQ(limits(*ad5841, true, true), (Limits{44800, -44800, 11040, -21040}));
  // Without `unlimited` the cap falls to 23040 (90 µm). Y is already below it and stays the same.
  EXPECT_EQ(limits(*ad5841, true, false), (Limits{23040, -23040, 11040, -21040}));

  auto ad5840 = Found<CAutoFocusAD5840>(chip40);
  ASSERT_NE(ad5840, nullptr);
  Recalibrate(*ad5840, stops);
  // The AD5840 takes no margin off and only caps at 25600 (100 µm), so 20000 passes unchanged and
  // -30000 becomes -25600.
  EXPECT_EQ(limits(*ad5840, true, false), (Limits{25600, -25600, 20000, -25600}));
}

TEST_F(AD5840, ADisabledAD5841FocusHoldsItsPosition) {
  auto driver = Found<CAutoFocusAD5841>(chip41);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->Standby(false), 0u);
  EXPECT_EQ(driver->MoveToPosition(200), 0);
  EXPECT_EQ(DacOf(chip41), 800);
  EXPECT_EQ(driver->FocusEnable(false, 600), 0);
  EXPECT_EQ(DacOf(chip41), 600);
  // The move reports success but is ignored while the focus is disabled.
  EXPECT_EQ(driver->MoveToPosition(10), 0);
  EXPECT_EQ(DacOf(chip41), 600);
  unsigned delay = 0;
  EXPECT_EQ(driver->StandbyToInfinity(&delay), 1);
  EXPECT_EQ(driver->Reset(), 0u);
  // The reset sequence itself writes focus code 0, DAC 512, so 600 has to be written again after
  // it.
  EXPECT_EQ(DacOf(chip41), 600) << "a reset restores the held position";
  EXPECT_EQ(driver->FocusEnable(true, 0), 0);
  EXPECT_EQ(driver->MoveToPosition(0), 0);
  EXPECT_EQ(DacOf(chip41), 0);
}

}  // namespace
}  // namespace focus_test
