// The face-depth projector driver's edges on board 172's module: probes that refuse, the write
// cache, current codes, the protection throttle, a latched fault, the capacitance monitor's arm
// states, the register dump and the debug entry, the flood calibration inputs. Expected values
// are the models' registers and log, and closed forms worked out here.
#include <cstdint>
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

}  // namespace
}  // namespace pj_test
