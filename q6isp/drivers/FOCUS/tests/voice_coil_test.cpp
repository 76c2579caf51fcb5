// The open-loop voice-coil drivers against the chip models: what reaches the chips, where the lens
// goes, and how the probes treat the bus. Expected words and codes are the chips' own codings.
#include "q6isp/drivers/FOCUS/voice_coil.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/FOCUS/CAutoFocusROHM64293.h"
#include "q6isp/drivers/FOCUS/rohm_voice_coil.h"
#include "q6isp/drivers/FOCUS/tests/bus_double.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "rig/devices/camera/chips/voice_coil_chips.h"

namespace focus_test {
namespace {

using rig::CommandWordVcm;
using rig::RegisterVcm;

/// The sensor information a probe is handed, with the module's focus identifier. One probe at a
/// time reads it.
const sCImageSensorInfo* Module(uint16_t focusId) {
  // One static record serves every call and is cleared each time, so a later call changes what an
  // earlier pointer shows. A probe must be done with the record before the next call to Module.
  static sCImageSensorInfo info;
  info = {};
  info.module.focus.id = focusId;
  return &info;
}

// Byte 0 is the register, then the value follows with its high byte first. at() throws on a
// shorter write, so a wrong write fails the test instead of being read past its end.
uint16_t Value16(const rig::ChipWrite& write) {
  return static_cast<uint16_t>(write.bytes.at(1) << 8 | write.bytes.at(2));
}

// The order of the members matters: bus and lens hold references to the board, and bus to the
// wires, so they are built after them and destroyed before them. At 0.1 um a code and no sag, the
// lens position in um is the DAC divided by ten.
class VoiceCoil : public testing::Test {
 protected:
  rig::Board board;
  rig::I2cBus wires;
  BusDouble bus{board, wires};
  rig::VcmLens lens{board, {.z0 = 0, .micronsPerCode = 0.1, .sagPerG = 0, .settling = 2ms}};
};

TEST_F(VoiceCoil, Dw9718ProbesResetsAndRampsThroughItsPositionRegister) {
  RegisterVcm chip(board, lens, RegisterVcm::Kind::kDw9718);
  wires.Attach(0x0C, chip);
  const uint16_t refused = 0;
  EXPECT_EQ(CAutoFocusDW9718::IsAttached(bus.Controller(), "AF", nullptr, Module(refused), 0),
            nullptr);
  EXPECT_TRUE(bus.addresses.empty()) << "refused without traffic";

  const uint16_t id = 132;
  // The probe returns a driver that the caller owns, or null if the chip is refused; the
  // unique_ptr takes it over at once.
  std::unique_ptr<CAutoFocusDevice> driver(
      CAutoFocusDW9718::IsAttached(bus.Controller(), "AF", nullptr, Module(id), 0));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->IDGet(), 0x9718U);
  EXPECT_EQ(bus.errors, 0);
  // Each entry is a register followed by its data. The sizes are compared first, so an extra or
  // missing write fails before the entries are looked at.
  const std::vector<std::vector<uint8_t>> reset = {{0x00, 0x01},       {0x00, 0x00}, {0x01, 0x31},
                                                   {0x02, 0x00, 0x00}, {0x04, 0x30}, {0x05, 0x60}};
  ASSERT_EQ(chip.writes().size(), reset.size());
  for (size_t i = 0; i < reset.size(); ++i) EXPECT_EQ(chip.writes()[i].bytes, reset[i]) << i;
  // The chip needs a tick after register 0x00 is cleared and another after register 0x01 is set;
  // the model's time stamps show whether the driver really waited.
  EXPECT_GE(chip.writes()[2].at - chip.writes()[1].at, kTick);
  EXPECT_GE(chip.writes()[3].at - chip.writes()[2].at, kTick);

  chip.ClearWrites();
  EXPECT_EQ(driver->Standby(false), 0);
  EXPECT_EQ(chip.writes().size(), reset.size()) << "waking repeats the reset";
  unsigned delay = 0;
  EXPECT_EQ(driver->StandbyToInfinity(&delay), 0);
  EXPECT_EQ(delay, 30000000U);
  // 0x0060 is 96, the lower focus limit, which puts the lens at 9.6 um once it has settled.
  EXPECT_EQ(Value16(chip.writes().back()), 0x0060);
  board.RunFor(50ms);
  EXPECT_NEAR(lens.position(), 9.6, 1e-6);
  // The lens has already left standby, so a second call answers 1.
  EXPECT_EQ(driver->StandbyToInfinity(&delay), 1);

  EXPECT_EQ(driver->MoveToPosition(200), 0);
  // This chip scales with a shift by 8, not a division by 255: 913 x 200 / 256 is 713, and 96 +
  // 713 = 809 puts the lens at 80.9 um.
  EXPECT_EQ(Value16(chip.writes().back()), 96 + ((913 * 200) >> 8));
  board.RunFor(50ms);
  EXPECT_NEAR(lens.position(), 80.9, 1e-6);

  int calls = 0;
  double last = lens.position();
  int result = 0;
  // Parking is spread over many calls: 0 means that more steps follow, 1 that the lens is parked.
  // The caller waits between calls, here 1 ms, and the lens must never rise on the way down.
  while ((result = driver->InfinityToStandby(&delay)) == 0) {
    ++calls;
    EXPECT_EQ(delay, 800000U);
    board.RunFor(1ms);
    EXPECT_LE(lens.position(), last);
    last = lens.position();
    // Ends the test if the ramp never reports that it is finished.
    ASSERT_LT(calls, 1000);
  }
  // The ramp starts at DAC 809. 269 steps of 3 cover 807 codes, and the call that answers 1 takes
  // the remaining 2 and is not counted.
  EXPECT_EQ(calls, 269);
  EXPECT_EQ(Value16(chip.writes().back()), 0x0000);
  EXPECT_EQ(driver->PowerStateGet(), 1U);
}

TEST_F(VoiceCoil, CommandWordChipsCodeTheirMoves) {
  CommandWordVcm chip(board, lens, CommandWordVcm::Kind::kDw9712);
  wires.Attach(0x0C, chip);
  const uint16_t none = 0xFFFF;
  std::unique_ptr<CAutoFocusDevice> driver(
      CAutoFocusDW9712::IsAttached(bus.Controller(), "AF", nullptr, Module(none), 0));
  ASSERT_NE(driver, nullptr);
  // Limits chosen so that logical positions land on DACs 100, 300 and 200.
  driver->FocusLimitsSet(0, 1023);
  (void)driver->MoveToPosition(25);  // DAC 100
  EXPECT_EQ(chip.dac(), 100U);
  (void)driver->MoveToPosition(75);  // DAC 300: a big move
  // The DAC sits above a four-bit slew code: 300 x 16 is 0x12C0, and the big move adds 0xB. The
  // small move to 200 gives 0x0C80 with 5 in the same place.
  EXPECT_EQ(chip.writes().back().bytes, (std::vector<uint8_t>{0x12, 0xCB}));
  (void)driver->MoveToPosition(50);  // DAC 200: a small one
  EXPECT_EQ(chip.writes().back().bytes, (std::vector<uint8_t>{0x0C, 0x85}));

  CommandWordVcm ad5820(board, lens, CommandWordVcm::Kind::kAd5820);
  // Takes over address 0x0C from the first chip, so the writes that follow must show up in this
  // model.
  wires.Attach(0x0C, ad5820);
  std::unique_ptr<CAutoFocusDevice> other(
      CAutoFocusAD5820::IsAttached(bus.Controller(), "AF2", nullptr, Module(none), 0));
  ASSERT_NE(other, nullptr);
  (void)other->MoveToPosition(255);
  // 495 is 0x1EF; moved up by four bits, with slew code 0xF, it makes 0x1EFF.
  EXPECT_EQ(ad5820.writes().back().bytes, (std::vector<uint8_t>{0x1E, 0xFF}));
  EXPECT_EQ(ad5820.dac(), 495U);
}

TEST_F(VoiceCoil, AFailedIdentityReadIsTakenBackAndAWrongIdentityIsNot) {
  const uint16_t none = 0xFFFF;
  // Nothing is attached to the wires yet, so the address itself goes unanswered. The probe must
  // give up after that single start and leave the error count at 0.
  EXPECT_EQ(CAutoFocusDW9712::IsAttached(bus.Controller(), "AF", nullptr, Module(none), 0),
            nullptr);
  EXPECT_EQ(bus.errors, 0);
  EXPECT_EQ(bus.addresses, std::vector<uint8_t>{0x0C});

  RegisterVcm wrong(board, lens, RegisterVcm::Kind::kAd5823);  // 0x00 reads 0, not 0x24
  wires.Attach(0x0E, wrong);
  EXPECT_EQ(CAutoFocusAD5816::IsAttached(bus.Controller(), "AF", nullptr, Module(none), 0),
            nullptr);
  // Here the read succeeded and only its value was wrong. There is no failure to take back, and a
  // driver that did so anyway would leave the count at -1.
  EXPECT_EQ(bus.errors, 0);
}

TEST_F(VoiceCoil, Ad5816ApproachesTheEndsAndFollowsGravity) {
  RegisterVcm chip(board, lens, RegisterVcm::Kind::kAd5816);
  wires.Attach(0x0E, chip);
  const uint16_t id = 21;
  std::unique_ptr<CAutoFocusDevice> driver(
      CAutoFocusAD5816IMX149::IsAttached(bus.Controller(), "AF", nullptr, Module(id), 0));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->DeviceErrorGet(), 0);
  EXPECT_EQ(chip.writes().back().bytes, (std::vector<uint8_t>{0x03, 0x00, 0x00}))
      << "revision 6 parks at 0";
  (void)driver->Standby(false);
  std::vector<uint16_t> positions;
  // The same target is asked for five times because each call makes only one step of the soft
  // approach. From the parked position 0 the first one runs straight to the zone edge at 204.
  for (int i = 0; i < 5; ++i) {
    (void)driver->MoveToPosition(255);
    positions.push_back(driver->CurrentPositionGet());
  }
  EXPECT_EQ(positions, (std::vector<uint16_t>{204, 224, 244, 254, 255}));
  EXPECT_EQ(chip.dac(), 1023U);
  // Limits 96..1023, margin 75: at -1 g the top of the travel is 1023 - 75.
  EXPECT_EQ(driver->UpdateZGravity(-1.0F, true), 0);
  // The position is still 255; the gravity update alone rewrites the DAC for the shortened travel,
  // without a new move.
  EXPECT_EQ(chip.dac(), 948U);
  const size_t writes = chip.writes().size();
  EXPECT_EQ(driver->UpdateZGravity(-1.0F, true), 0);
  EXPECT_EQ(chip.writes().size(), writes) << "the same gravity again changes nothing";
  unsigned delay = 0;
  // Unlike the DW9718, this driver parks within a single call: it answers 1 at once and the DAC is
  // already 0.
  EXPECT_EQ(driver->InfinityToStandby(&delay), 1);
  EXPECT_EQ(delay, 800000U);
  EXPECT_EQ(chip.dac(), 0U);
}

TEST_F(VoiceCoil, LimitingWithoutAKnownSensitivityKeepsTheWholeTravel) {
  // The plain AD5816 knows no sensitivity: a margin from it would divide by zero.
  RegisterVcm chip(board, lens, RegisterVcm::Kind::kAd5816);
  wires.Attach(0x0E, chip);
  const uint16_t none = 0xFFFF;
  std::unique_ptr<CAutoFocusDevice> driver(
      CAutoFocusAD5816::IsAttached(bus.Controller(), "AF", nullptr, Module(none), 0));
  ASSERT_NE(driver, nullptr);
  // Limiting is switched on before the limits are set, because the margin is worked out into the
  // neutral ends when new limits arrive.
  driver->FocusDACLimitingEnable(true);
  driver->FocusLimitsSet(96, 1023);
  (void)driver->Standby(false);
  (void)driver->UpdateZGravity(1.0F, true);
  // Reaching an end takes up to five soft steps, so six calls are enough from anywhere.
  for (int i = 0; i < 6; ++i) (void)driver->MoveToPosition(0);
  // At +1 g a margin would lift the lower end above 96, so reaching exactly 96 shows that the
  // margin is 0.
  EXPECT_EQ(chip.dac(), 96U);
  for (int i = 0; i < 6; ++i) (void)driver->MoveToPosition(255);
  EXPECT_EQ(chip.dac(), 1023U);
}

TEST_F(VoiceCoil, WithoutLimitingGravityLeavesTheWholeTravel) {
  RegisterVcm chip(board, lens, RegisterVcm::Kind::kAd5816);
  wires.Attach(0x0E, chip);
  const uint16_t id = 37;
  std::unique_ptr<CAutoFocusDevice> driver(
      CAutoFocusAD5816OV5690::IsAttached(bus.Controller(), "AF", nullptr, Module(id), 0));
  ASSERT_NE(driver, nullptr);
  (void)driver->Standby(false);
  // Both directions and level are tried. With limiting off the neutral ends equal the focus
  // limits, so gravity has nothing to shift and both ends stay reachable.
  for (const float gz : {0.0F, -1.0F, 1.0F}) {
    (void)driver->UpdateZGravity(gz, true);
    for (int i = 0; i < 6; ++i) (void)driver->MoveToPosition(255);
    EXPECT_EQ(chip.dac(), 1023U) << gz;
    for (int i = 0; i < 6; ++i) (void)driver->MoveToPosition(0);
    EXPECT_EQ(chip.dac(), 96U) << gz;
  }
}

TEST_F(VoiceCoil, Rohm64742ChoosesItsSlewSettingByTheJump) {
  CommandWordVcm chip(board, lens, CommandWordVcm::Kind::kRohm64742);
  wires.Attach(0x0C, chip);
  const uint16_t id = 6;
  std::unique_ptr<CAutoFocusDevice> driver(
      CAutoFocusROHM64742::IsAttached(bus.Controller(), "AF", nullptr, Module(id), 0));
  ASSERT_NE(driver, nullptr);
  driver->FocusLimitsSet(0, 255);  // a DAC a position
  (void)driver->MoveToPosition(16);
  // A jump of 16 codes is still written with the plain prefix 0xC0.
  EXPECT_EQ(chip.writes().back().bytes, (std::vector<uint8_t>{0xC0, 0x10}));
  (void)driver->MoveToPosition(33);
  ASSERT_GE(chip.writes().size(), 3U);
  // A jump of 17, from 16 to 33, is one code too many for that: a setting word goes out first, and
  // the move then carries the prefix 0xC8.
  EXPECT_EQ(chip.writes()[chip.writes().size() - 2].bytes,
            (std::vector<uint8_t>{0xCC, 0x10, 0x02}));
  EXPECT_EQ(chip.writes().back().bytes, (std::vector<uint8_t>{0xC8, 33}));
  (void)driver->MoveToPosition(162);
  // From 33 to 162 is a jump of 129, which picks yet another setting.
  EXPECT_EQ(chip.last_setting(), 0xCC0408U);
  EXPECT_EQ(chip.dac(), 162U);
  // Standby lies at DAC 0, so with a lower limit of 0 there is no way left to ramp and no delay to
  // wait for.
  EXPECT_EQ(driver->InfinityToStandbyDelayGet(), 0U) << "lower limit 0";
}

TEST_F(VoiceCoil, Rohm64290ParksInStepsOfTwentyAndWakesWithItsSequence) {
  CommandWordVcm chip(board, lens, CommandWordVcm::Kind::kRohm64290);
  wires.Attach(0x0C, chip);
  const uint16_t id = 23;
  std::unique_ptr<CAutoFocusDevice> driver(
      CAutoFocusROHM64290IMX149::IsAttached(bus.Controller(), "AF", nullptr, Module(id), 0));
  ASSERT_NE(driver, nullptr);
  (void)driver->Standby(false);
  // The count covers the probe and the waking sequence together, as the writes are not cleared in
  // between.
  EXPECT_EQ(chip.writes().size(), 5U);
  EXPECT_EQ(chip.writes()[3].bytes, (std::vector<uint8_t>{0xF4, 0x01}));
  unsigned delay = 0;
  EXPECT_EQ(driver->StandbyToInfinity(&delay), 0);
  EXPECT_EQ(chip.dac(), 96U) << "no gravity applied yet: the focus limit";
  (void)driver->UpdateZGravity(0.5F, false);
  for (int i = 0; i < 6; ++i) (void)driver->MoveToPosition(128);
  // 400 x 128 / 255 is 200, so the DAC is 296 on the full travel of 96 to 496.
  EXPECT_EQ(chip.dac(), 96U + (400U * 128) / 255) << "no margin before limits are set";
  driver->NativeFocusLimitsSet(96, 496);
  (void)driver->UpdateZGravity(0, false);
  for (int i = 0; i < 6; ++i) (void)driver->MoveToPosition(128);
  // Setting the limits brings in the margin of 75, half of it at each end at 0 g: 133 + 163 is 296
  // again, since a position near the middle hardly moves when both ends close in equally.
  EXPECT_EQ(chip.dac(), 133U + (325U * 128) / 255);
  const size_t before = chip.writes().size();
  EXPECT_EQ(driver->InfinityToStandby(&delay), 1);
  EXPECT_EQ(delay, 1000000U);
  const size_t steps = chip.writes().size() - before;
  // Rounded up: 14 steps of 20 bring 296 down to 16, and a fifteenth, shorter one reaches 0.
  EXPECT_EQ(steps, (296U + 19) / 20);
  EXPECT_EQ(chip.dac(), 0U);
}

TEST_F(VoiceCoil, HeldTargetChipsClampAndScale) {
  RegisterVcm sx(board, lens, RegisterVcm::Kind::kSx8750);
  wires.Attach(0x0C, sx);
  const uint16_t none = 0xFFFF;
  std::unique_ptr<CAutoFocusDevice> sx8750(
      CAutoFocusSX8750::IsAttached(bus.Controller(), "AF", nullptr, Module(none), 0));
  ASSERT_NE(sx8750, nullptr);
  (void)sx8750->MoveToPosition(0);
  EXPECT_EQ(sx.dac(), 320U);
  sx8750->FocusLimitsSet(320, 1000);
  (void)sx8750->MoveToPosition(255);
  // The upper limit asked for is 1000, but the driver holds this chip's target at 620.
  EXPECT_EQ(sx.dac(), 620U);
  (void)sx8750->Standby(false);
  const size_t before = sx.writes().size();
  EXPECT_EQ(sx8750->FocusEnable(false, 400), 0);
  EXPECT_EQ(sx.writes().size(), before + 1) << "disabling holds the current position";
  EXPECT_EQ(sx8750->FocusEnable(false, 400), 0);
  EXPECT_EQ(sx.writes().size(), before + 1) << "already disabled: nothing more";

  // The second chip gets a lens of its own, so that the two models do not drive the same one.
  rig::VcmLens other{board, {}};
  RegisterVcm st(board, other, RegisterVcm::Kind::kStamfi);
  wires.Attach(0x70, st);
  std::unique_ptr<CAutoFocusDevice> stamfi(
      CAutoFocusSTAMFI::IsAttached(bus.Controller(), "AF2", nullptr, Module(none), 0));
  ASSERT_NE(stamfi, nullptr);
  // The top bit is set beside the charge of 49, so the register reads 0xB1.
  EXPECT_EQ(st[0x11], 0x80 | 49) << "the warm-up's last charge";
  EXPECT_EQ(st[0x12], 39);
  (void)stamfi->MoveToPosition(128);
  EXPECT_EQ(stamfi->FocusDACPositionGet(), 470);
}

}  // namespace
}  // namespace focus_test

namespace focus_test {
namespace {

/// Face up the lens sits 10 um higher than face down; 1 um a mA either way, linear over 200 codes
/// each side of zero current, stops at 50 and 200 um.
q6isp::sApsCalData LinearModule() {
  // Fields not set below stay zero, which leaves the curves as straight lines. Each ummA pair and
  // its mAum pair must be inverses: face up, 20 mA gives 100 + 20 = 120 um, and 120 um gives -100
  // + 120 = 20 mA. The linear range of 312 to 712 is 512, the code of zero current, less and plus
  // 200.
  q6isp::sApsCalData c{};
  c.aps_vcm_c0_ummA = 100;
  c.aps_vcm_c1_ummA = 1;
  c.aps_vcm_c0_mAum = -100;
  c.aps_vcm_c1_mAum = 1;
  c.aps_vcm_down_c0_ummA = 90;
  c.aps_vcm_down_c1_ummA = 1;
  c.aps_vcm_down_c0_mAum = -90;
  c.aps_vcm_down_c1_mAum = 1;
  c.linear_Bottom_Delta_DAC = 312;
  c.linear_Top_Delta_DAC = 712;
  c.linearDownBottomDAC = 312;
  c.linearDownTopDAC = 712;
  c.aps_bottomEndStop_zPos = 50;
  c.aps_down_bottomEndStop_zPos = 50;
  c.aps_topEndStop_zPos = 200;
  c.aps_down_topEndStop_zPos = 200;
  return c;
}

TEST_F(VoiceCoil, Rohm64293OfProject87TakesTheModulesOwnParkingAndResonance) {
  CommandWordVcm chip(board, lens, CommandWordVcm::Kind::kRohm64293);
  wires.Attach(0x0C, chip);
  struct Case {
    bool valid;  ///< Both the reference position and the resonance.
    std::vector<uint8_t> resonance;
    std::vector<uint8_t> park;
  };
  // Unset: reference 128 (code 512), 83 Hz; set: reference 100 (code 400), 80 Hz. The power-down
  // word carries mode 4 (ISRC) in bits 8-15.
  for (const Case& c :
       {Case{false, {0xE0, 0x42}, {0x56, 0x00}}, Case{true, {0xE0, 0x3A}, {0x55, 0x90}}}) {
    sCImageSensorInfo info{};
    info.module.focus.id = 87;
    uint8_t* bytes = info.module.driverBytes101;
    const uint16_t reference = 100;
    const float hz = 80.0F;
    const float sensitivity = 4.5F;
    bytes[0] = 0x2A;
    // The two flags say whether the reference position and the resonance that follow are to be
    // used; with 0 the driver must fall back to its own values although the bytes are filled in.
    bytes[1] = bytes[2] = c.valid ? 1 : 0;
    // Copied bytewise because these values lie at odd offsets in the byte array, where a typed
    // pointer would be misaligned.
    std::memcpy(bytes + 3, &reference, sizeof reference);
    std::memcpy(bytes + 11, &hz, sizeof hz);
    std::memcpy(bytes + 15, &sensitivity, sizeof sensitivity);
    std::unique_ptr<CAutoFocusDevice> driver(
        CAutoFocusROHM64293::IsAttached(bus.Controller(), "AF", nullptr, &info, 0));
    ASSERT_NE(driver, nullptr);
    (void)driver->Standby(false);
    // The resonance is the third write from the end of the waking sequence. 83 Hz gives trunc(16.6
    // - 9 + 0.5) = 8, and 8 x 8 | 0xE002 is 0xE042; 80 Hz gives 7 and 0xE03A.
    EXPECT_EQ(chip.writes()[chip.writes().size() - 3].bytes, c.resonance) << c.valid;
    (void)driver->Standby(true);
    // The parking code is four times the reference position and fills the low bits below 0x5400:
    // 128 gives 0x200 and 0x5600, 100 gives 0x190 and 0x5590.
    EXPECT_EQ(chip.writes().back().bytes, c.park) << c.valid;
    CAutoFocusSoftwareSlewRateConfigGet record{};
    driver->SoftwareSlewRateControlConfigGet(&record, true);
    EXPECT_EQ(record.maximumStep, 170) << "ISRC on";
  }
}

TEST_F(VoiceCoil, Rohm64293PredictsFromItsGravityBlendedModel) {
  CommandWordVcm chip(board, lens, CommandWordVcm::Kind::kRohm64293);
  wires.Attach(0x0C, chip);
  const uint16_t other = 70;
  // This identifier is not one the driver serves, so it must be refused before a single address is
  // started.
  EXPECT_EQ(CAutoFocusROHM64293::IsAttached(bus.Controller(), "AF", nullptr, Module(other), 0),
            nullptr);
  EXPECT_TRUE(bus.addresses.empty());
  const uint16_t id = 71;
  std::unique_ptr<CAutoFocusDevice> driver(
      CAutoFocusROHM64293::IsAttached(bus.Controller(), "AF", nullptr, Module(id), 0));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->IDGet(), 0x64293U);
  EXPECT_EQ(chip.writes().back().bytes, std::vector<uint8_t>{0x00}) << "the probe's closing byte";

  (void)driver->Standby(false);
  // 80 Hz: trunc(80 x 20 / 100 - 9 + 0.5) = 7, x 8 | 0xE002.
  EXPECT_EQ(chip.writes()[chip.writes().size() - 3].bytes, (std::vector<uint8_t>{0xE0, 0x3A}));
  const q6isp::sApsCalData calibration = LinearModule();
  // The model has to be in place before gravity is applied and a position is asked for, as both
  // the DAC and the predicted position below come from it.
  driver->APSCalibrationDataSet(&calibration);
  (void)driver->UpdateZGravity(1.0F, false);
  int z = 0;
  driver->APSMoveToPositionOL(120 * 256, &z);
  // Face up: 120 um takes 20 mA, code trunc(20 x 8.525) + 512.
  EXPECT_EQ(chip.dac(), 512U + 170);
  // Positions are in um x 256. The prediction follows from the truncated code, not from the
  // request: 170 / 8.525 is 19.94 mA, so 119.94 um comes back for the 120 asked.
  EXPECT_NEAR(z / 256.0, 100 + 170 / 8.525, 0.01);
  const size_t writes = chip.writes().size();
  driver->APSMoveToPositionOL(120 * 256, &z);
  EXPECT_EQ(chip.writes().size(), writes) << "the same code is not written again";
  (void)driver->UpdateZGravity(-1.0F, false);
  driver->APSDeltaGetPosition(&z, 0, 0, 0, false, false);
  EXPECT_NEAR(z / 256.0, 90 + 170 / 8.525, 0.01) << "face down the same code sits 10 um lower";
  int below = 0;
  // Codes here count from zero current. -300 is beyond the linear range, which ends at -200, so
  // the line is carried on along its slope: 90 - 35.19 = 54.81 um, still above the stop at 50.
  driver->GetOLTargetPosition(-300, &below, 0);
  EXPECT_NEAR(below / 256.0, 90 - 300 / 8.525, 0.01) << "the tangent of a line is the line";
  // The same line would give 90 - 46.92 = 43.08 um, which is below the bottom stop.
  driver->GetOLTargetPosition(-400, &below, 0);
  const rig::Time before = board.now();
  (void)driver->Info();
  EXPECT_GE(board.now() - before, 50 * kTick) << "the dump gives the log a tick a line";
  EXPECT_EQ(below, 50 * 256) << "extrapolated below the linear range, then held at the bottom stop";
}

}  // namespace
}  // namespace focus_test
