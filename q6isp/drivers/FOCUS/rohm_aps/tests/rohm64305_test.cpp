// The ROHM64305 driver against the chip model on the bus double: what reaches the chip, what the
// driver reports, and the limits it keeps. Expected codes and positions are worked from the chip's
// register map, the synthetic module's physics or the closed forms stated with each case.
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"
#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"
#include "q6isp/drivers/FOCUS/tests/bus_double.h"
#include "q6isp/tests/drivers/rohm_aps_calibration.h"
#include "rig/devices/camera/chips/rohm_aps/rohm_aps_chip.h"

namespace focus_test {
namespace {

using rig::camera::RohmApsChip;
namespace reg = rohm_aps::reg;

// The members are declared in dependency order: bus needs board and wires, and chip needs board.
// Tests edit record before handing it to Ready or the driver, since later edits are not passed on
// by the fixture.
class Rohm64305 : public testing::Test {
 protected:
  // A refused probe stays null through the static_cast, so callers can compare the result with
  // nullptr.
  std::unique_ptr<CAutoFocusROHM64305> Probe() {
    return std::unique_ptr<CAutoFocusROHM64305>(static_cast<CAutoFocusROHM64305*>(
        CAutoFocusROHM64305::IsAttached(bus.Controller(), "AF", nullptr, nullptr, 0)));
  }
  /// A driver found, calibrated from `record` and reset.
  std::unique_ptr<CAutoFocusROHM64305> Ready(const q6isp::sApsCalData& record) {
    // The record goes in before Reset so that the reset works from it. The writes are cleared
    // last, after leaving standby, so that a test sees only the writes it causes itself.
    auto driver = Probe();
    driver->APSCalibrationDataSet(&record);
    EXPECT_EQ(driver->Reset(), 0u);
    (void)driver->Standby(false);
    chip.ClearWrites();
    return driver;
  }
  /// The writes of register `number`, in order.
  std::vector<uint16_t> WritesOf(uint8_t number) const {
    std::vector<uint16_t> values;
    for (const auto& w : chip.writes()) {
      if (w.reg == number) values.push_back(w.value);
    }
    return values;
  }

  rig::Board board;
  rig::I2cBus wires;
  BusDouble bus{board, wires};
  RohmApsChip chip{board, rig::camera::kROHM64305Kind5};
  q6isp::sApsCalData record = rohm_test::Rohm64305Calibration();
};

/// A control face that answers only its identity register.
struct Identity : rig::I2cSlave {
  Identity(uint8_t first, uint8_t second) : bytes{first, second} {}
  bool Start(bool) override {
    // Each transaction starts again at the first byte; without this, a second identity read could
    // begin in the middle of the pair.
    next = 0;
    return true;
  }
  bool Write(uint8_t) override { return true; }
  uint8_t Read() override { return bytes[next++ % 2]; }
  uint8_t bytes[2];
  unsigned next = 0;
};

TEST_F(Rohm64305, TheProbeTakesKinds5And9AndNothingElse) {
  struct Case {
    uint8_t first, kind;
    bool found;
  };
  // The first byte must be 0 as well as the kind being 5 or 9: {1, 5} has a known kind and is
  // still refused.
  const Case cases[] = {{0, 5, true}, {0, 9, true}, {1, 5, false}, {0, 3, false}, {0, 7, false}};
  chip.Attach(wires);  // its sensor face answers at 0x0D
  for (const Case& c : cases) {
    Identity identity(c.first, c.kind);
    wires.Attach(rohm_aps::kAddress, identity);
    auto driver = Probe();
    EXPECT_EQ(driver != nullptr, c.found) << int{c.first} << " " << int{c.kind};
    if (driver != nullptr) EXPECT_EQ(driver->IDGet(), 0x64305u);
    EXPECT_EQ(bus.errors, 0);
    // The driver goes before the address is detached, so that anything it sends while being
    // destroyed still finds a device. identity must also be off the bus before it leaves scope at
    // the end of the round.
    driver.reset();
    wires.Detach(rohm_aps::kAddress);
  }
  EXPECT_TRUE(chip.writes().empty()) << "no probe resets";
}

TEST_F(Rohm64305, AProbeWhoseIdentityReadFailsFindsNoKindInStaleBytes) {
  chip.Attach(wires);
  wires.Detach(rohm_aps::kAddress);  // the sensor answers, the control face does not
  EXPECT_EQ(Probe(), nullptr);
  wires.Detach(rohm_aps::kSensorAddress);
  // Now neither face answers. The error count below covers both probes together.
  EXPECT_EQ(Probe(), nullptr);
  EXPECT_EQ(bus.errors, 1) << "only the sensor read is taken back; the identity read counts";
}

TEST_F(Rohm64305, ResetWritesTheBiasFormTheModuleAndOptionSelectAndTheResonanceCode) {
  struct Case {
    uint8_t option;
    uint8_t module;
    float resonance;
    uint16_t bias;
    uint16_t filter;
  };
  // Only the first row gets the 0xC000 form. The second has the same option with another module,
  // and the third has module 26, which is 0x1A again, with option 0, so the option alone does not
  // select the form. The resonance moves only the filter: 80 gives 0x27D and 83 gives 0x284.
  const Case cases[] = {
      {0xF8, 24, 80.0F, 0xC000 | 0x0123, 0x27D},
      {0xF8, 0x1A, 83.0F, 0x4000 | 0x0123, 0x284},
      {0x00, 26, 80.0F, 0x4000 | 0x0123, 0x27D},
  };
  chip.Attach(wires);
  for (const Case& c : cases) {
    record.apsCalibrationOption = c.option;
    record.cameraModule = c.module;
    record.afResFrequency = c.resonance;
    auto driver = Probe();
    driver->APSCalibrationDataSet(&record);
    // Ready is not used here because it clears the writes after Reset, and those are the ones
    // under test.
    chip.ClearWrites();
    EXPECT_EQ(driver->Reset(), 0u);
    // Both registers are written twice in a reset: first a word common to all cases, then the one
    // the record selects.
    EXPECT_EQ(WritesOf(reg::kBias), (std::vector<uint16_t>{0x4000, c.bias}));
    EXPECT_EQ(WritesOf(reg::kRingingFilter), (std::vector<uint16_t>{0x0275, c.filter}));
    EXPECT_EQ(chip.reg(reg::kDrive), 0x0400);
  }
}

TEST_F(Rohm64305, OldHardwareGetsNoSetUpAndVersionZeroNoCurrent) {
  chip.SetVersion(0x00B0);
  chip.Attach(wires);
  auto driver = Probe();
  driver->APSCalibrationDataSet(&record);
  chip.ClearWrites();
  (void)driver->Reset();
  EXPECT_EQ(WritesOf(reg::kRingingControl).size(), 1u) << "kind 5's ringing word only";
  EXPECT_TRUE(WritesOf(reg::kBias).empty());
  driver->MoveToPosition(128);
  EXPECT_EQ(WritesOf(reg::kDrive).size(), 1u) << "0xB0 is not 0: codes still go out";

  chip.SetVersion(0x0000);
  (void)driver->Reset();
  // Cleared after Reset, so that only a code sent by the move itself could appear.
  chip.ClearWrites();
  driver->MoveToPosition(200);
  EXPECT_TRUE(WritesOf(reg::kDrive).empty());
}

TEST_F(Rohm64305, StandbyParksOnceAndRingingControlRemembersTheRequest) {
  chip.Attach(wires);
  auto driver = Ready(record);
  driver->MoveToPosition(100);
  chip.ClearWrites();
  EXPECT_EQ(driver->Standby(true), 0u);
  // Parking writes zero current, 0x0400 = 1024, twice; a second Standby(true) must then add no
  // write at all.
  EXPECT_EQ(WritesOf(reg::kDrive), (std::vector<uint16_t>{0x0400, 0x0400}));
  EXPECT_EQ(WritesOf(reg::kRingingControl), (std::vector<uint16_t>{0x0000}));
  EXPECT_EQ(WritesOf(reg::kStandbySetup), (std::vector<uint16_t>{0x0000}));
  const size_t parked = chip.writes().size();
  EXPECT_EQ(driver->Standby(true), 0u);
  EXPECT_EQ(chip.writes().size(), parked);

  chip.ClearWrites();
  // These requests arrive in standby. Switching the ISRC on writes 0x0101 again, so the request to
  // turn ringing control off is kept; turning it back on sets the 0x0200 bit, giving 0x0301.
  EXPECT_EQ(driver->EnableAFRingingControlSet(0), 0);
  EXPECT_EQ(driver->FocusISRCEnableSet(true), 0);
  EXPECT_EQ(WritesOf(reg::kRingingControl), (std::vector<uint16_t>{0x0101, 0x0101}));
  EXPECT_EQ(driver->EnableAFRingingControlSet(1), 0);
  EXPECT_EQ(WritesOf(reg::kRingingControl).back(), 0x0301);
  unsigned char on = 0;
  EXPECT_EQ(driver->EnableAFRingingControlGet(&on), 0);
  EXPECT_EQ(on, 1);
}

TEST_F(Rohm64305, FocusLimitsTravelInTenBitUnitsAndSpansOfNothingGiveZero) {
  chip.Attach(wires);
  auto driver = Ready(record);
  // Doubled on the way in and halved on the way out, so the native limits read 200 and 800 while
  // these read back unchanged.
  driver->FocusLimitsSet(100, 400);
  unsigned short low = 0, high = 0, bits = 0;
  driver->NativeFocusLimitsGet(&low, &high, &bits);
  EXPECT_EQ(low, 200);
  EXPECT_EQ(high, 800);
  EXPECT_EQ(bits, 11);
  driver->FocusLimitsGet(&low, &high);
  EXPECT_EQ(low, 100);
  EXPECT_EQ(high, 400);

  // An upper limit one below the lower: a span of 0 codes gives shares of 0, not a division by
  // zero. Face down (g + 1 = 0) the macro share is 0 too, so any position maps to the top.
  driver->NativeFocusLimitsSet(1000, 999);
  EXPECT_EQ(driver->GetLogicalOLPosFromCurrentDAC(), 0);
  EXPECT_EQ(driver->DoZtoOLMapping(10), 255);
}

TEST_F(Rohm64305, WithoutDacLimitingGravityLeavesTheFullTravel) {
  chip.Attach(wires);
  auto driver = Ready(record);
  driver->FocusDACLimitingEnable(false);
  // Each pose differs from the one before, because UpdateZGravity skips a repeated one.
  for (const float g : {1.0F, 0.3F, -1.0F}) {
    EXPECT_EQ(driver->UpdateZGravity(g, false), 0);
    uint16_t lower = 0, upper = 0;
    driver->GravityLimitsGet(&lower, &upper);
    EXPECT_EQ(lower, 0) << g;
    EXPECT_EQ(upper, driver->LimitedUpperLimitGet()) << g;
  }
}

TEST_F(Rohm64305, AMacroLimitBlendsTheTravelWithGravity) {
  // A macro distance of zero would switch the limiting off, and both delta limits would sit on the
  // ends of the range.
  record.macroLimitDistance = 1000.0F;
  chip.Attach(wires);
  auto driver = Ready(record);
  uint16_t inf = 0, mac = 0;
  driver->DeltaLimitsGet(&inf, &mac);
  // Guards the cases below: with infinity at 0 or macro at the top, the blend would give the same
  // limit in all three poses and prove nothing.
  ASSERT_GT(inf, 0);
  ASSERT_LT(mac, driver->LimitedUpperLimitGet());
  // The lower end of the range is 0, so at g = 0 the lower limit is half of inf. The casts
  // truncate as the driver does: an inf of 301 gives 150.
  const struct {
    float g;
    uint16_t lower, upper;
  } cases[] = {{1.0F, inf, driver->LimitedUpperLimitGet()},
               {-1.0F, 0, mac},
               {0.0F, static_cast<uint16_t>(inf / 2.0F),
                static_cast<uint16_t>((mac + driver->LimitedUpperLimitGet()) / 2.0F)}};
  for (const auto& c : cases) {
    (void)driver->UpdateZGravity(c.g, false);
    uint16_t lower = 0, upper = 0;
    driver->GravityLimitsGet(&lower, &upper);
    EXPECT_EQ(lower, c.lower) << c.g;
    EXPECT_EQ(upper, c.upper) << c.g;
  }
}

TEST_F(Rohm64305, AnOpenLoopTargetBeyondTheCodesReportsWhereTheTopCodeGoes) {
  record.aps_topEndStop_zPos = 0;  // no stop limits the target
  chip.Attach(wires);
  auto driver = Ready(record);
  (void)driver->UpdateZGravity(-1.0F, false);
  int drive = 0;
  // 2000 µm is far beyond what the highest code reaches, so the code is limited and the report
  // comes from the inverse formula.
  driver->APSMoveToPositionOL(2000 * 256, &drive);
  EXPECT_EQ(chip.reg(reg::kDrive), 2047);
  // neutral + full sag (g = -1) + 1023 codes at 0.9 µm/mA over 2047/280 codes a mA.
  const double neutral = rohm_test::Cubic(rig::camera::RohmApsModule{}.positionOfCurrent, 0);
  // 1023 codes are 139.9 mA, or 125.9 µm, so the lens is expected about 165.9 µm above neutral.
  const double expected = neutral + 40.0 + 1023 / (2047.0 / 280.0) * 0.9;
  EXPECT_NEAR(drive / 256.0, expected, 0.3);
}

TEST_F(Rohm64305, NoSensitivityOrANanOneGivesSaturatedCodesNotUndefinedOnes) {
  // Without a macro distance, updateAFDACLimits returns before it divides by the sensitivity, and
  // the FocusMacroLimitingMode call below would exercise nothing.
  record.macroLimitDistance = 100.0F;
  chip.Attach(wires);
  for (const float s : {0.0F, std::numeric_limits<float>::quiet_NaN()}) {
    record.vcmSensitivity = s;
    auto driver = Ready(record);
    int drive = 0;
    driver->APSMoveToPositionOL(150 * 256, &drive);
    driver->APSMoveToPosition(40 * 256, &drive);
    driver->FocusMacroLimitingMode(1);
    const uint16_t code = chip.reg(reg::kDrive);
    // The value is unsigned, so this one bound covers both ends: a negative code would wrap to far
    // above 2047.
    EXPECT_LE(code, 2047) << s;
  }
}

TEST_F(Rohm64305, VelocityOpenLoopHoldsZeroCurrentWhileItsFilterWarmsUp) {
  chip.Attach(wires);
  auto driver = Ready(record);
  // Sets velocityTargetDAC to 1500 as well, which gives the fourth call something other than zero
  // current to drive towards.
  driver->ApsSetRawActuatorValue(1500);
  chip.ClearWrites();
  for (int i = 0; i < 3; ++i) driver->APSMaintainDACVelOL();
  // Three calls make one write: the first changes 1500 to 1024, and the next two find the code
  // unchanged and send nothing.
  EXPECT_EQ(WritesOf(reg::kDrive), (std::vector<uint16_t>{1024}));
  EXPECT_EQ(chip.reg(reg::kDrive), 1024);
  driver->APSMaintainDACVelOL();
  EXPECT_NE(chip.reg(reg::kDrive), 1024) << "the fourth call drives";
}

TEST_F(Rohm64305, TheClampPassesTargetsInModeZeroAndLearnsTheBottomInModeTwo) {
  chip.Attach(wires);
  auto driver = Ready(record);
  int out = 0;
  // The measured position stays 20 µm above the target, the same input as in mode 2 below, yet
  // mode 0 must not let it alter the output.
  for (int i = 0; i < 100; ++i) {
    driver->APSEndStopClampCompute(20 * 256, 40 * 256, &out);
    ASSERT_EQ(out, 20 * 256);
  }
  driver->setEndStopClampFlag(2);
  int steadyCalls = 0;
  // Runs until the output has been pushed past 45 µm. The cap of 100 calls makes a clamp that
  // learns nothing fail the checks below instead of looping for ever.
  while (out < 45 * 256 && steadyCalls < 100) {
    driver->APSEndStopClampCompute(20 * 256, 40 * 256, &out);
    ++steadyCalls;
  }
  // The filter's miss settles about 20 µm below the rest at 40 µm: the stop is the rest + 10 µm.
  EXPECT_NEAR(driver->ApsBottomEndStopClampGet() / 256.0, 50.0, 1.0);
  // The 20 µm target lies below the learnt stop, so the output is the stop itself.
  EXPECT_EQ(out, driver->ApsBottomEndStopClampGet());
  EXPECT_LE(steadyCalls, 33);
}

TEST_F(Rohm64305, TheOpticsHoldTheirEdges) {
  chip.Attach(wires);
  auto driver = Ready(record);
  driver->TemperatureSet(25.0F);  // the focal length's reference: EFL_T = EFL
  const int efl = rohm_test::kFocalQ16;
  EXPECT_EQ(driver->APSGetObjectDistance(efl), std::numeric_limits<int>::max()) << "u = 0";
  // 1/f - 1/v just above 0: between 0 and 1e-8 the distance is 0.1 / 1e-8.
  EXPECT_EQ(driver->APSGetObjectDistance(efl + 1), 10000000);

  // Recalibration of the focus offset: up to 1000 µm adds, beyond replaces.
  const int before = driver->APSGetPositionFromObjectDistance(0);
  // 256000 is exactly 1000 µm in 1/256 µm, the largest value that still adds, and the position
  // falls by the same amount. One unit more takes the other branch.
  driver->SetRecalibratedOffsetValue(256000, false);
  EXPECT_EQ(driver->APSGetPositionFromObjectDistance(0), before - 256000);
  driver->SetRecalibratedOffsetValue(256001, false);
  // The offset is now 256001 itself in place of the calibrated 6550 µm.
  EXPECT_NEAR(driver->APSGetPositionFromObjectDistance(0),
              before + rohm_test::kOffsetUm * 256 - 256001, 2);
}

TEST_F(Rohm64305, TheCoilFieldGainIsTheNegativeOneUpTo660AndThePositiveOneFrom1900) {
  record.Bz_emCoupling_n_Delta = -0.5F;
  record.Bz_emCoupling_p_Delta = 1.5F;
  chip.Attach(wires);
  auto driver = Ready(record);
  // (d - 1024) x k; between the window's ends k runs linearly from kn to kp.
  const struct {
    float code;
    float expected;
  } cases[] = {{1024.0F, 0.0F},
               {600.0F, (600 - 1024) * -0.5F},
               {660.0F, (660 - 1024) * -0.5F},
               {1280.0F, (1280 - 1024) * (-0.5F + 2.0F * 620 / 1240)},
               {1900.0F, (1900 - 1024) * 1.5F},
               {2000.0F, (2000 - 1024) * 1.5F}};
  for (const auto& c : cases)
    EXPECT_NEAR(driver->ApsBzCorrection(c.code), c.expected, 1e-3) << c.code;
}

TEST_F(Rohm64305, WithoutACoilReferenceTheCoilTemperatureIsZero) {
  chip.SetTemperature(45.0);
  chip.Attach(wires);
  // The case with a reference must come first: the second round zeroes it in the shared record and
  // does not put it back.
  for (const bool reference : {true, false}) {
    if (!reference) record.coilReferenceResistance = 0;
    auto driver = Ready(record);
    short a = 0, b = 0;
    int coil = 0;
    // A forced read comes first, so that the resistance reported below can be compared with the
    // coil value of the same read.
    driver->ApsGetRawSensorMeasurement(&a, &b, &coil, true);
    // Starts at -1 so that the expected 0 has to be written by the driver and cannot be a
    // leftover.
    int resistance = 0, temperature = -1;
    driver->ApsGetCoilTemp(&resistance, &temperature);
    EXPECT_EQ(resistance, coil);
    if (reference) {
      // The temperature is in 1/65536 °C.
      EXPECT_NEAR(temperature / 65536.0, 45.0, 1.5);
    } else {
      EXPECT_EQ(temperature, 0);
    }
  }
}

TEST_F(Rohm64305, NoRecordedSagMeansSeventyMicrometres) {
  record.vcmSag = 0;
  chip.Attach(wires);
  auto driver = Ready(record);
  int up = 0, down = 0;
  // Both calls use the zero-current code, so the curve's part cancels in the difference and only
  // the sag is left.
  driver->GetOLTargetPosition(1024, &up, 1.0F);
  driver->GetOLTargetPosition(1024, &down, -1.0F);
  // The sag enters as (1 - gz) * 8960, which is 0 facing up and 17920 facing down; 17920 / 256 =
  // 70 µm.
  EXPECT_EQ(down - up, 2 * 8960);
}

}  // namespace
}  // namespace focus_test
