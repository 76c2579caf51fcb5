// The face-depth projector driver's edges on board 172's module: probes that refuse, the write
// cache, current codes, the protection throttle, a latched fault, the capacitance monitor's arm
// states, the register dump and the debug entry, the flood calibration inputs. Expected values
// are the models' registers and log, and closed forms worked out here.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "q6isp/tests/camera_modules/pj_fixture.h"

namespace pj_test {
namespace {

/// A step's packed SpecialFn call.
constexpr uint64_t Fn(uint64_t function, uint64_t a) { return function << 32 | a; }

TEST_F(FaceDepthProjector, ProbesRefuseAWrongRevisionOrDevice) {
  struct Case {
    uint16_t devId;
    uint8_t version;
    const char* line;
  };
  const Case cases[] = {
      {0x00B6, 0x11, "Unsupported Dastro version 00b611\n"},
      {0x02B6, 0x10, "Unrecognized Dastro DEVID 02b610\n"},
  };
  Boot();
  for (const Case& c : cases) {
    dastro.SetIdentity(c.devId, c.version);
    EXPECT_EQ(Step("PJbind", 0, kSensor, kChannel), 0u) << c.line;
    EXPECT_EQ(LogCount(c.line), 1u) << log();
  }
  dastro.SetIdentity(0x00B6, 0x10);
  EXPECT_EQ(Step("PJbind", 0, kSensor, kChannel), 0xB6u) << "the first revision with its version";
  EXPECT_EQ(Step("PJheld", 5), 0x103u);
  (void)Step("PJdel");
}

TEST_F(FaceDepthProjector, AProjectorWithoutMonitorOrLinkIsStillTaken) {
  camera.i2c_bus(kMonitorMaster).Detach(rig::camera::ZelkorChip::kAddress);
  ASSERT_EQ(BootAndBind(false), 0x1B6u) << log();
  EXPECT_EQ(LogCount("No QP device detected.\n"), 1u);
  EXPECT_EQ(LogCount("QX not detected.\n"), 1u);
  EXPECT_EQ(LogCount("No QX device detected.\n"), 1u);
  EXPECT_EQ(LogCount("Projector: Unsupported PROJ HW version 0\n"), 1u) << log();
  EXPECT_EQ(Step("PJheld", 14), 0u);
  EXPECT_EQ(Step("PJin", 0, 64), 0xFFFFu) << "no module serial without the monitor";
}

TEST_F(FaceDepthProjector, TheWriteCacheDropsRepeatsExceptForItsUncachedRegisters) {
  Bind();
  struct Case {
    uint8_t reg;
    size_t writes;  ///< Of the same value twice.
  };
  const Case cases[] = {{0x4B, 1}, {0x2E, 2}, {0x31, 2}, {0x46, 2}, {0xE0, 2}, {0x24, 2}};
  for (const Case& c : cases) {
    dastro.ClearWrites();
    (void)Step("PJwrite", c.reg, 0x21);
    (void)Step("PJwrite", c.reg, 0x21);
    // 0xE0-0xE5 send a changed value twice and drop the repeat.
    EXPECT_EQ(dastro.ValuesOf(c.reg).size(), c.writes) << std::hex << int{c.reg};
  }
  // After a reset every cached register reaches the chip again.
  (void)Step("PJallow", 2);  // resume: the next allow resets
  (void)Step("PJallow", 0);
  dastro.ClearWrites();
  (void)Step("PJwrite", 0x4B, 0x21);
  EXPECT_EQ(dastro.ValuesOf(0x4B).size(), 1u);
}

TEST_F(FaceDepthProjector, CurrentCodesAreTheChipsStepsWithinItsRange) {
  Bind();
  struct Case {
    uint64_t microamps, output, code;
  };
  const Case cases[] = {
      {0, 2, 10},    {2'032'760, 2, 255}, {5'000'000, 2, 255}, {450'000, 2, 64},    {0, 0, 0},
      {4'930, 1, 1}, {4'929, 1, 0},       {986'000, 0, 100},   {3'000'000, 0, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Step("PJcode", c.microamps, c.output), c.code) << c.microamps << " " << c.output;
  }
  EXPECT_EQ(LogCount("current (3000000 uA) too high!\n"), 1u) << log();
}

TEST_F(FaceDepthProjector, ProtectionPassesOneRequestThenSwitchesTenOffThenFiresReduced) {
  Bind();
  ASSERT_EQ(Step("PJprot", 1), 1u);
  std::vector<uint64_t> primary;
  for (int request = 0; request < 12; ++request) {
    (void)Step("PJmode", 1, 0, 255);
    primary.push_back(Step("PJheld", 10));  // the primary dot output's µA
  }
  std::vector<uint64_t> expected(12, 0);
  expected[0] = 1529 * 1000;
  expected[11] = 394 * 1000;  // the low-power row
  EXPECT_EQ(primary, expected);
}

TEST_F(FaceDepthProjector, AFaultLatchesDisarmsAndFailsTheCheckThroughATurnOff) {
  Bind();
  (void)Step("PJmode", 7, 0, 255);
  (void)Step("PJallow", 0);
  (void)Step("PJtorch", 0);
  dastro.SetInterruptStatus(0, 0x40);
  EXPECT_EQ(Step("PJirq"), 0u) << "status 0's bit 6 is masked";
  dastro.SetInterruptStatus(2, 0x08);
  EXPECT_EQ(Step("PJirq"), 0x8008u);
  EXPECT_EQ(LogCount(" @ 80 = 8, timeStamp "), 1u) << log();
  EXPECT_EQ(Step("PJerr", 2), 0x08u) << "latched status 2";
  EXPECT_EQ(Step("PJerr", 10), 0x38u) << "the device state";
  EXPECT_EQ(Step("PJfire", 30) & 1, 0u) << "the driver takes itself as disarmed";
  EXPECT_EQ(Step("PJvalid", 0), 0x8000u);
  dastro.SetInterruptStatus(2, 0);
  (void)Step("PJirq");
  EXPECT_EQ(Step("PJerr", 2), 0x08u) << "the latch holds";
  (void)Step("PJtorch", 6);  // turn off: the latch still holds
  EXPECT_EQ(Step("PJerr", 2), 0x08u);
}

TEST_F(FaceDepthProjector, TheMonitorsArmStateDecidesWhatItDoes) {
  struct Case {
    uint32_t status;
    bool taken;
    unsigned measurements;  ///< At construction.
    unsigned keyWrites;
  };
  const Case cases[] = {
      {0x000, true, 1, 3},   // unarmed: configured, record read, measured
      {0x002, true, 0, 0},   // arm state 1: left alone
      {0x00C, true, 1, 0},   // arm state 6 (bits 2, 3): measured through the command words
      {0x006, false, 0, 0},  // arm state 3 is refused
  };
  Boot();
  for (const Case& c : cases) {
    rig::camera::ZelkorChip chip{board};
    chip.SetStatus(c.status);
    chip.SetScale(300, 310);
    chip.SetCount(2000);
    camera.i2c_bus(kMonitorMaster).Attach(rig::camera::ZelkorChip::kAddress, chip);
    EXPECT_EQ(Step("PJbind", 0, kSensor, kChannel), 0x1B6u);
    EXPECT_EQ(Step("PJheld", 14), c.taken ? 1u : 0u) << c.status;
    EXPECT_EQ(chip.measurements(), c.measurements) << c.status;
    EXPECT_EQ(chip.key_writes(), c.keyWrites) << c.status;
    (void)Step("PJdel");
    camera.i2c_bus(kMonitorMaster).Attach(rig::camera::ZelkorChip::kAddress, zelkor);
  }
}

TEST_F(FaceDepthProjector, TheRegisterDumpSkipsTheUnreadableRegistersAndEndsAt0xF4) {
  Bind();
  (void)Step("PJfn", Fn(4, 0));
  EXPECT_EQ(LogCount("DASTRO B0 - Reg Map\n"), 1u);
  // Registers 0x7B, 0x7D, 0x81 and 0x83 show as ff, unread: the chip model fails the run on a
  // read there.
  EXPECT_EQ(LogCount("DASTRO -  7c: 00 ff 00 00\n"), 1u) << log();
  EXPECT_EQ(LogCount("DASTRO -  80: 00 ff 00 ff\n"), 1u);
  EXPECT_EQ(LogCount("DASTRO -  f4: "), 2u) << "the map's last line and the OTP image's";
  EXPECT_EQ(LogCount("DASTRO -  f8: "), 1u) << "only the OTP image's";
  EXPECT_EQ(LogCount("\nDASTRO B0 OTP:\n"), 1u);
}

TEST_F(FaceDepthProjector, TheDebugEntryWritesTheImageBackInRunsAroundTheTestPage) {
  Bind();
  dastro.ClearWrites();
  (void)Step("PJfn", Fn(1, 1));
  // Runs of four from 0xB0, the one at 0xBC stopping before 0xBF, then 0xC0 to 0xFC.
  EXPECT_EQ(dastro.WritesTo(0xB0).size(), 1u);
  EXPECT_EQ(dastro.WritesTo(0xB4).size(), 1u);
  EXPECT_EQ(dastro.WritesTo(0xB8).size(), 1u);
  ASSERT_FALSE(dastro.WritesTo(0xBC).empty());
  EXPECT_EQ(dastro.WritesTo(0xBC).back().size(), 3u) << "the run before 0xBF";
  EXPECT_TRUE(dastro.WritesTo(0xBF).empty());
  for (unsigned reg = 0xC0; reg <= 0xFC; reg += 4) {
    ASSERT_EQ(dastro.WritesTo(reg).size(), 1u) << reg;
    EXPECT_EQ(dastro.WritesTo(reg)[0].size(), 4u) << reg;
  }
  // Every byte reached its own register: the chip's OTP page reads as it did.
  const auto otp = DastroOtp();
  for (unsigned n = 0; n < 80; ++n) EXPECT_EQ(dastro.OtpByte(n), otp[n]) << n;
  EXPECT_EQ(dastro.Register(0x24), 0) << "back on page 0";
}

TEST_F(FaceDepthProjector, TheFloodCalibrationFollowsTheVariantTheSerialNames) {
  Bind();
  const std::string serial = "ABCDEFGHIJKJYKY0";
  for (size_t n = 0; n <= serial.size(); ++n)
    (void)Step("PJpoke", n, n < serial.size() ? serial[n] : 0);
  (void)Step("PJin", 1);
  EXPECT_EQ(LogCount("DRUMEL SN: ABCDEFGHIJKJYKY0, cal current 1754000 uA pw 2500 uS\n"), 1u)
      << log();
  (void)Step("PJin", 2, 80'000);
  EXPECT_EQ(LogCount("update DRUMEL: cur 1754000 pw 2500\n"), 1u) << "the variant keeps its own";
  (void)Step("PJmode", 3, 0, 255);
  EXPECT_EQ(Step("PJword", 9), 1754u) << "the flood entry's current";
  EXPECT_EQ(Step("PJword", 11), 2500u) << "and its pulse width";
}

TEST_F(FaceDepthProjector, TheTemperatureChipsBlockingReadGivesUpAfterTwentyPolls) {
  Bind();
  tukko.SetCelsius(40.0);
  EXPECT_EQ(Step("PJfn", Fn(8, 5)), 40u) << "the debug read waits for its own conversion";
  tukko.SetStuck(true);
  const unsigned before = tukko.conversions();
  EXPECT_EQ(static_cast<int64_t>(Step("PJfn", Fn(8, 5))), -999);
  EXPECT_EQ(tukko.conversions(), before + 1);
  // The last byte read: busy, and the code the last finished conversion latched.
  char line[64];
  std::snprintf(line, sizeof line, "QX temperature read timeout. %02x (started @",
                0x40u | (tukko.baseline() + 4u));
  EXPECT_EQ(LogCount(line), 1u) << log();
}

/// A module record with a programmed NTC calibration (layout B): a = 1.129e-3, b = 2.341e-4,
/// c = 8.775e-8 as mantissa words (sign in bit 7) and decimal exponents.
std::array<uint8_t, 216> CalibratedRecord() {
  auto record = ZelkorRecord();
  const uint32_t mantissas[3] = {1129, 2341, 8775};
  for (unsigned n = 0; n < 3; ++n) {
    record[0x34 + 2 * n] = static_cast<uint8_t>(0x80 | mantissas[n] >> 7);
    record[0x35 + 2 * n] = static_cast<uint8_t>((mantissas[n] & 0x7F) << 1);
  }
  record[0x3A] = 3 << 4 | 4;
  record[0x3B] = 8 << 4;
  return record;
}

class CalibratedModule : public FaceDepthProjector {
 protected:
  CalibratedModule() { zelkor.SetOtp(CalibratedRecord()); }
};

TEST_F(CalibratedModule, NtcReadingsGoThroughTheModulesCalibration) {
  Bind();
  dastro.SetTemperatureCodes(true, 512, 512, 190);
  (void)Step("PJtemp", 0, 0);
  // The NTC of code 190 has 190 × 3825 / 256 ohms; Steinhart-Hart with the module's a, b, c.
  const double ohms = 190 * 3825 / 256;
  const double l = std::log(ohms);
  const double celsius = 1.0 / (1.129e-3 + 2.341e-4 * l + 8.775e-8 * l * l * l) - 273.15;
  EXPECT_NEAR(Reading(2), celsius, 0.01);
  EXPECT_GT(std::abs(Reading(2) - NtcCelsius(190)), 1.0f) << "not the uncalibrated curve";
}

}  // namespace
}  // namespace pj_test

namespace pj_test {
namespace {

TEST_F(FaceDepthProjector, TheModuleDescriptionNamesItsConfigurationByVersionBuildAndPulse) {
  struct Case {
    uint8_t chipBuild;    ///< OTP byte 63: the hardware version's low bits.
    uint8_t moduleBuild;  ///< The monitor's record.
    uint32_t floodPulseUs;
    uint32_t configId;
  };
  const Case cases[] = {
      {4, 0x42, 9000, 6}, {3, 0x53, 7500, 4}, {3, 0x51, 3600, 3}, {2, 0x51, 3600, 2},
      {2, 0x50, 3600, 1}, {2, 0x50, 9000, 0}, {5, 0x42, 9000, 0},
  };
  Boot();
  for (const Case& c : cases) {
    auto otp = DastroOtp();
    otp[63] = c.chipBuild;
    dastro.SetOtp(otp);
    dastro.SetIdentity(0x00B6, 0x10);
    auto record = ZelkorRecord();
    record[0x1C] = c.moduleBuild;
    zelkor.SetOtp(record);
    ASSERT_EQ(Step("PJbind", 0, kSensor, kChannel), 0xB6u);
    (void)Step("PJfn", Fn(1, 4), c.floodPulseUs);
    const uint64_t head = Step("PJspec", 0);
    EXPECT_EQ(head & 0xFFFF, c.configId) << int{c.chipBuild} << " " << int{c.moduleBuild};
    EXPECT_EQ(head >> 16, 0x100u | c.chipBuild);
    EXPECT_EQ(Step("PJspec", 13), c.floodPulseUs) << "the flood pulse at byte 52";
    EXPECT_EQ(Step("PJspec", 20) & 0xFFFF, c.moduleBuild) << "the module build at byte 80";
    (void)Step("PJdel");
  }
  // The limit words at their places: 0 at 44, 3 at 56, 1, 2, 6, 4, 5 from 60 on.
  ASSERT_EQ(Step("PJbind", 0, kSensor, kChannel), 0xB6u);
  const uint32_t limits[] = {220, 141000, 14882, 7, 200000, 16000, 7};
  EXPECT_EQ(Step("PJspec", 11), limits[0]);
  EXPECT_EQ(Step("PJspec", 14), limits[3]);
  EXPECT_EQ(Step("PJspec", 15), limits[1]);
  EXPECT_EQ(Step("PJspec", 16), limits[2]);
  EXPECT_EQ(Step("PJspec", 17), limits[6]);
  EXPECT_EQ(Step("PJspec", 18), limits[4]);
  EXPECT_EQ(Step("PJspec", 19), limits[5]);
  (void)Step("PJdel");
}

TEST_F(FaceDepthProjector, DebugFunctionsActOnlyOnTheirGuardOrKnownArguments) {
  Bind();
  (void)Step("PJfn", Fn(1, 0x12345678), 2, 999);
  EXPECT_EQ(Step("PJheld", 2), (250 * 8297 - 81980) / 1000u) << "a wrong guard changes nothing";
  (void)Step("PJfn", Fn(1, 0x5A3C), 2, 999);  // guard A: a maximum current
  EXPECT_EQ(Step("PJheld", 2), 999u);
  (void)Step("PJmode", 7, 0, 255);
  (void)Step("PJallow", 0);
  (void)Step("PJtorch", 0);
  EXPECT_EQ(Step("PJfn", Fn(1, 0x2C0C6F8E)), 0u) << "guard C: the chip matches the driver";
  EXPECT_EQ(Step("PJfn", Fn(9, 3), 0), 47332u) << "the monitor's capacitance, printed";
  EXPECT_EQ(LogCount("Zelkor Capacitance: 47332\n"), 1u);
  EXPECT_EQ(Step("PJfn", Fn(9, 3), 7), 0u);
  EXPECT_EQ(LogCount("unknown parameter! 7\n"), 1u) << log();
  (void)Step("PJfn", Fn(1, 0xFFFF));  // the dummy bus from now on
  EXPECT_EQ(Step("PJstate", 0), 3u);
}

TEST_F(FaceDepthProjector, TheSelfCheckReportsTheArmRegisterAsTheChipHoldsIt) {
  Bind();
  (void)Step("PJmode", 7, 0, 255);
  (void)Step("PJallow", 0);
  (void)Step("PJtorch", 0);
  dastro.Set(0x2E, 0x5C);  // neither the arming value nor 0 or 1
  EXPECT_EQ(Step("PJfn", Fn(1, 0x2C0C6F8E)), ~uint64_t{0});
  EXPECT_NE(log().find("standbyoff not match 1 vs 5c @ "), std::string::npos) << log();
}

TEST_F(FaceDepthProjector, TheMonitorsNewerLayoutsDumpTheirFolNumbers) {
  // Layout A (version 5 and 6): FOL bytes at 0x14, the station at 0x3D, the build at 0x0B.
  std::array<uint8_t, 216> record{};
  record[0x0B] = 0x53;
  record[0x3D] = 0x2A;
  const uint8_t fol[11] = {0x12, 0x34, 0x1F, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0};
  std::copy(std::begin(fol), std::end(fol), record.begin() + 0x14);
  for (uint8_t version : {5, 6}) {
    record[0] = version;
    zelkor.SetOtp(record);
    if (version == 5) Boot();
    ASSERT_EQ(Step("PJbind", 0, kSensor, kChannel), 0x1B6u);
    (void)Step("PJfn", Fn(5, 1));
    if (version == 5) {
      // 00 then the three low base-34 digits of (13-bit field << 16) | 16-bit field.
      const uint32_t value =
          (uint32_t{fol[2] & 0x1Fu} << 8 | fol[3]) << 16 | (fol[4] << 8 | fol[5]);
      const char* digits = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
      const std::string text = std::string("00") + digits[value / (34 * 34) % 34] +
                               digits[value / 34 % 34] + digits[value % 34];
      EXPECT_EQ(LogCount("[BRINDO] - FOL Number: 02a1234" + text + "ABCDE\n"), 1u) << log();
    } else {
      EXPECT_EQ(LogCount("[BRINDO] - Station ID: 02a\n"), 1u) << log();
      EXPECT_EQ(LogCount("[BRINDO] - Config Name: C5300\n"), 2u) << "both layout-A dumps";
    }
    (void)Step("PJdel");
  }
}

}  // namespace
}  // namespace pj_test

namespace pj_test {
namespace {

TEST_F(FaceDepthProjector, AnArmedMonitorTakesTheHostsRecordWithoutReadingItsOwn) {
  zelkor.SetStatus(0x002);  // arm state 1: the record is not read at construction
  Bind();
  EXPECT_EQ(LogCount("read from EEPROM\n"), 0u);
  const std::pair<uint8_t, uint8_t> bytes[] = {{0, 4}, {2, 0x2B}, {3, 0x45}, {0x1C, 0x51}};
  for (const auto& [at, value] : bytes) (void)Step("PJpoke", at, value, 1);
  (void)Step("PJin", 3, 300);  // more than the record: 216 bytes are taken
  EXPECT_EQ(LogCount("read from FDR Build: C51, Version:4\n"), 1u) << log();
  EXPECT_EQ(LogCount(", Build: C51\n"), 1u) << "decoded once";
  EXPECT_EQ(LogCount("read from EEPROM\n"), 0u) << "the chip's own record is never read";
  EXPECT_EQ(Step("PJin", 0, 64), 17u) << "the serial number's 17 characters";
}

}  // namespace
}  // namespace pj_test
