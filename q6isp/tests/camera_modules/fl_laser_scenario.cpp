// The rear time-of-flight camera's laser transmitter on board 172 (channel 5, bus 9): the
// transmitter at 0x33 and its over-voltage monitor at 0x34, the time-of-flight sensor's register
// face at 0x10 (the two registers that reset the transmitter's interface) and the module's EEPROM
// at 0x51. Expected values are the models' registers and logs, or closed forms worked out here.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/storage/module_eeprom.h"
#include "rig/devices/camera/strobes/logged_chip.h"
#include "rig/devices/camera/strobes/moltane_transmitter.h"

namespace {

using rig::camera::MoltaneTransmitter;
using namespace std::chrono_literals;

constexpr uint32_t kBoard = 172;
constexpr unsigned kBus = 9;
constexpr unsigned kMaster = 1;  ///< Where the rig carries board 172's bus 9.
constexpr unsigned kChannel = 5;

/// Synthetic module data: the configuration byte 0x10 (a module with a voltage setting).
std::vector<uint8_t> ModuleImage() {
  std::vector<uint8_t> image(16, 0);
  image[4] = 0x10;
  return image;
}

float FloatOf(uint64_t bits) { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }

/// The die code of a temperature's closest ADC reading: V = code / 1023 × 1.6.
constexpr uint16_t kDieHot = 740, kDieWarm = 700, kDieCool = 680;

class LaserBoard : public modules_test::ModuleScenario {
 protected:
  LaserBoard() : ModuleScenario(kBoard) {
    rig::I2cBus& bus = camera.i2c_bus(kMaster);
    bus.Attach(0x33, transmitter);
    bus.Attach(0x34, monitor);
    bus.Attach(0x10, sensor);
    bus.Attach(0x51, eeprom);
    transmitter.Set(0x2E, 5);  // 5.0 V.
    transmitter.Set(0x2F, 0b0110'1001);
    transmitter.Set(0x30, 0b1001'0000);
    transmitter.Set(0x3D, 0x3E);
    transmitter.Set(0x40, 0x80);
    transmitter.SetAdcCode(1, 1023);  // 1.6 V across the trace.
    transmitter.SetAdcCode(0, 600);
    transmitter.SetAdcCode(4, 512);
  }
  void TearDown() override {
    if (booted_) (void)Step("FLdel");
    ModuleScenario::TearDown();
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    const uint64_t result = ModuleScenario::Step(name, a, b, c);
    board.RunFor(std::chrono::milliseconds(1));
    return result;
  }
  void Bind() {
    Boot();
    booted_ = true;
    ASSERT_EQ(Step("FLbind", kBus, 0x590, kChannel), 0xE75u);
    ASSERT_EQ(Step("FLdbg", 10), 0u);
  }
  /// Allowed to fire, with a watchdog of 100 ms.
  void Arm() {
    ASSERT_EQ(Step("FLallow"), 1u);
    ASSERT_EQ(Step("FLwdt", 100), 0u);
    ASSERT_EQ(Step("FLints", 0x80), 0u);
  }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  uint8_t Emission() { return transmitter[0x55]; }

  MoltaneTransmitter transmitter{board};
  rig::camera::MoltaneMonitor monitor{board};
  rig::camera::LoggedRegisterChip sensor{board, 2};
  std::vector<uint8_t> image = ModuleImage();
  rig::camera::ModuleEeprom eeprom{board, image};

 private:
  bool booted_ = false;
};

TEST_F(LaserBoard, TheProbeResetsTheInterfaceReadsTheModuleAndArms) {
  Bind();
  EXPECT_EQ(LogCount("Moltane OVP FSM State: 3\n"), 2u) << "the probe's reset and Reset's";
  EXPECT_EQ(LogCount("MOLTANE B0 (Addr=0x33) ID=0xe75\n"), 1u);
  EXPECT_EQ(LogCount("Moltane OTP Bank intensity: B0=0x0, B1=0xa1, B2=0x0, B3=0xb2\n"), 1u);
  EXPECT_EQ(LogCount("Moltane state: ARMED\n"), 1u);
  EXPECT_EQ(LogCount("Moltane trace resistance: 7549.997070\n"), 1u);
  EXPECT_EQ(Step("FLmodule"), 0x10u);
  EXPECT_EQ(Step("FLtype"), 12u);
  EXPECT_EQ(Step("FLpos"), kChannel);
  EXPECT_EQ(Step("FLstate"), 3u) << "reset done";
  // The interface reset went through the sensor: 0x01EA ← 2, then 0x0116 ← 0.
  EXPECT_EQ(sensor.ValuesOf(0x01EA).front(), 2u);
  EXPECT_EQ(sensor.ValuesOf(0x0116).front(), 0u);
  EXPECT_EQ(transmitter.ValuesOf(0x60).front(), 0x80u);
  // The reset script leaves the transmitter in standby at intensity 0.
  EXPECT_EQ(transmitter[0x55], 0u);
  EXPECT_EQ(transmitter[0x3C], 0x60u);
  // The safety read pulsed the emission to latch the faults.
  EXPECT_FALSE(transmitter.ValuesOf(0x55).empty());
  EXPECT_FALSE(transmitter.emitting());
}

TEST_F(LaserBoard, AWrongIdentityIsRefused) {
  transmitter.SetIdentity(0x0E, 0x76);
  Boot();
  EXPECT_EQ(Step("FLbind", kBus, 0x590, kChannel), 0u);
  EXPECT_EQ(LogCount("MOLTANE B0 (Addr=0x33) ID=0xe76\n"), 1u);
}

TEST_F(LaserBoard, StandbyCommandsEndEmissionAndTheNextOnResumesIt) {
  Bind();
  Arm();
  std::vector<uint8_t> seen;
  for (uint64_t command : {0u, 6u, 0u, 6u}) {
    ASSERT_EQ(Step("FLfeed"), 0u);
    ASSERT_EQ(Step("FLtctl", command), 0u);
    seen.push_back(Emission());
  }
  EXPECT_EQ(seen, (std::vector<uint8_t>{1, 0, 1, 0}));
  EXPECT_EQ(LogCount("PROJECTOR Standby.\n"), 2u);
  // Standby twice writes the emission register once.
  transmitter.ClearWrites();
  ASSERT_EQ(Step("FLstby", 1), 0u);
  EXPECT_TRUE(transmitter.WritesTo(0x55).empty());
}

TEST_F(LaserBoard, AnExpiredWatchdogOrNoPermissionKeepsTheLaserOff) {
  Bind();
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  EXPECT_EQ(Emission(), 0u);
  EXPECT_EQ(LogCount("LEDTorchControl: PROJECTOR ON DENIED.\n"), 1u);
  Arm();
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  EXPECT_EQ(Emission(), 1u);
  board.RunFor(120ms);
  ASSERT_EQ(Step("FLtctl", 1), 0u);
  EXPECT_EQ(Emission(), 0u) << "the watchdog expired";
  EXPECT_EQ(LogCount("LEDTorchControl: PROJECTOR WDT EXPIRED.\n"), 1u);
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  EXPECT_EQ(Emission(), 0u);
}

TEST_F(LaserBoard, AStatusQueryWhileEmittingLeavesTheLaserOn) {
  Bind();
  Arm();
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  ASSERT_EQ(Emission(), 1u);
  transmitter.ClearWrites();
  EXPECT_EQ(Step("FLstatus", 3, 0), 1u) << "ARMED";
  EXPECT_EQ(transmitter.ValuesOf(0x55), (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(Emission(), 1u);
  EXPECT_EQ(Step("FLstatus", 2, 0), 0xFFFF'FFFFu) << "another component";
}

TEST_F(LaserBoard, AnOverheatedDieShutsTheLaserDownUntilItCools) {
  Bind();
  Arm();
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  ASSERT_EQ(Emission(), 1u);
  transmitter.SetAdcCode(0, kDieHot);
  const uint64_t hot = Step("FLtemp");
  const float die = (kDieHot / 1023.0f * 1.6f - 0.7849f) / 0.00504f;
  EXPECT_EQ(FloatOf(hot), die);
  EXPECT_NEAR(die, 73.904823, 1e-4);
  EXPECT_EQ(hot >> 32 & 0xFFFF, 1u) << "overheat bit 0";
  EXPECT_EQ(hot >> 48 & 0xFF, 1u) << "status bit 0";
  EXPECT_EQ(Emission(), 0u);
  EXPECT_NE(log().find(" - DIE overheated 73.904823. Projector is OFF!\n"), std::string::npos);
  // Shut down: a request to emit logs and stays in standby.
  ASSERT_EQ(Step("FLfeed"), 0u);
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  EXPECT_EQ(LogCount("LEDTorchControl: PROJECTOR IS OFF.\n"), 1u);
  EXPECT_EQ(Emission(), 0u);
  transmitter.SetAdcCode(0, kDieWarm);
  EXPECT_NEAR(FloatOf(Step("FLtemp")), 61.491898, 1e-4);
  EXPECT_EQ(Emission(), 0u) << "above 60 °C the shutdown holds";
  EXPECT_EQ(Step("FLflags") & 1, 1u);
  transmitter.SetAdcCode(0, kDieCool);
  ASSERT_EQ(Step("FLfeed"), 0u);
  EXPECT_NEAR(FloatOf(Step("FLtemp")), 55.285446, 1e-4);
  EXPECT_NE(log().find(" - DIE cool down  55.285446. Projector back ON.\n"), std::string::npos);
  EXPECT_EQ(Emission(), 1u);
  EXPECT_EQ(Step("FLflags") & 1, 0u);
}

TEST_F(LaserBoard, IntensityFollowsTheBanksAndTheScaleCappedAtFullCode) {
  Bind();
  ASSERT_EQ(Step("FLbank", 1), 0u);
  EXPECT_EQ(transmitter[0x54], 0xA1u);
  EXPECT_EQ(Step("FLbank", 4), 1u) << "no such bank";
  EXPECT_EQ(transmitter[0x54], 0xA1u);
  ASSERT_EQ(Step("FLscale", std::bit_cast<uint32_t>(0.5f)), 0u);
  EXPECT_EQ(transmitter[0x54], 0x50u) << "the programmed value is scaled again";
  ASSERT_EQ(Step("FLints", 300), 0u);
  EXPECT_EQ(transmitter[0x54], 0x96u);
  ASSERT_EQ(Step("FLscale", std::bit_cast<uint32_t>(1.0f)), 0u);
  ASSERT_EQ(Step("FLints", 300), 0u);
  EXPECT_EQ(transmitter[0x54], 0xFFu);
  EXPECT_EQ(Step("FLintg"), 0xFFu);
  transmitter.ClearWrites();
  ASSERT_EQ(Step("FLints", 300), 0u);
  EXPECT_TRUE(transmitter.WritesTo(0x54).empty()) << "the same value is written once";
}

TEST_F(LaserBoard, TheConfigurationCheckReportsAnActiveStateMachine) {
  Bind();
  Arm();
  transmitter.Set(0x57, 9);
  EXPECT_EQ(Step("FLvalid"), 0x8400u);
  ASSERT_EQ(Step("FLdeny"), 0u);
  transmitter.Set(0x45, 0x10);
  EXPECT_EQ(Step("FLvalid"), 0x408000u);
  EXPECT_EQ(LogCount("MOLTANE Fault Decode 0x45 bit 4: Clock\n"), 1u);
  EXPECT_EQ(Step("FLerrs"), 0x0010'0000u) << "0x43 bits 5-0, 0x44, 0x45, 0x46";
}

TEST_F(LaserBoard, TheComplianceRecordCarriesTheTransmittersMeasurements) {
  Bind();
  ASSERT_EQ(Step("FLcompl", 4), 0u);
  EXPECT_EQ(FloatOf(Step("FLcat", 0x0C)), 1.6f);
  EXPECT_NEAR(FloatOf(Step("FLcat", 0x10)), 7549.997, 1e-3);
  EXPECT_EQ(FloatOf(Step("FLcat", 0x48)), 5.0f);
  EXPECT_EQ(Step("FLcat", 0x40) & 0xFFFF, 0x3E00u) << "state machine 0, type 0x3E";
  EXPECT_EQ(Step("FLcat", 0x3C) & 0xFF, 0x80u) << "armed";
  EXPECT_EQ(Step("FLcat", 2) & 0xFFFF, 0xA5A5u) << "the caller's bytes";
  EXPECT_EQ(Step("FLcat", 4), 0xA5A5'A5A5u);
  EXPECT_EQ(Step("FLcat", 8), 0xA5A5'A5A5u);
  EXPECT_EQ(Step("FLcat", 0x14), 0xA5A5'A5A5u) << "no sampler channel";
  for (uint64_t count : {5u, 12u}) {  // A sensor's list count above 3 names no channel either.
    ASSERT_EQ(Step("FLcompl", count), 0u);
    EXPECT_EQ(Step("FLcat", 0x14), 0xA5A5'A5A5u) << count;
  }
  const float die = (600 / 1023.0f * 1.6f - 0.7849f) / 0.00504f;
  EXPECT_EQ(FloatOf(Step("FLcat", 0x34)), die);
  EXPECT_EQ(Step("FLmisc", 0), std::bit_cast<uint32_t>(5000.0f) | uint64_t{1} << 32);
  // A sampler channel is measured.
  transmitter.SetSamplerCode(0x200);
  ASSERT_EQ(Step("FLcompl", 1), 0u);
  EXPECT_NEAR(FloatOf(Step("FLcat", 0x14)), 0x200 * 1.6 / 0.75 / 1023.0, 1e-6);
}

TEST_F(LaserBoard, LatchedFaultsClassifyAHardBrick) {
  Bind();
  transmitter.Set(0x44, 0x40);
  transmitter.Set(0x43, 0x02);
  EXPECT_EQ(Step("FLstatus", 3, 0), 3u);
  EXPECT_EQ(LogCount("MOLTANE hard brick state\n"), 1u);
  EXPECT_EQ(Step("FLvalid") & 0x1000, 0x1000u);
}

TEST_F(LaserBoard, TheFaultRegistersClassifyTheSafetyState) {
  Bind();
  struct Case {
    const char* what;
    uint8_t type, f43, f44, f46;
    uint32_t status;
    const char* line;
  };
  const Case cases[] = {
      {"unprotected type", 0x00, 0, 0, 0, 0xFFFF'FFFF,
       "MOLTANE error: module has been locked without safety protections\n"},
      {"soft", 0x3E, 0x00, 0x01, 0, 2, "MOLTANE soft brick state\n"},
      {"unknown", 0x3E, 0x02, 0x01, 0, 0xFFFF'FFFF, "MOLTANE unknown state\n"},
      {"hard by 0x46", 0x3E, 0x01, 0x00, 0x04, 3, "MOLTANE hard brick state\n"},
  };
  for (const Case& c : cases) {
    transmitter.Set(0x3D, c.type);
    transmitter.Set(0x43, c.f43);
    transmitter.Set(0x44, c.f44);
    transmitter.Set(0x46, c.f46);
    const size_t before = LogCount(c.line);
    EXPECT_EQ(Step("FLstatus", 3, 0), c.status) << c.what;
    EXPECT_EQ(LogCount(c.line), before + 1) << c.what;
  }
  // A kept status answers the last state determined, without a read.
  transmitter.ClearWrites();
  EXPECT_EQ(Step("FLstatus", 3, 1), 3u);
  EXPECT_TRUE(transmitter.WritesTo(0x55).empty());
}

TEST_F(LaserBoard, OnlyCommandsZeroAndTwoEmitAndPowerOnAfterTheProbeChangesNothing) {
  Bind();
  Arm();
  transmitter.ClearWrites();
  ASSERT_EQ(Step("FLpower", 1), 0u);
  EXPECT_TRUE(transmitter.writes().empty()) << "created powered: the first power-on does nothing";
  ASSERT_EQ(Step("FLtctl", 1), 0u);
  EXPECT_EQ(Emission(), 0u);
  EXPECT_TRUE(transmitter.WritesTo(0x55).empty());
  ASSERT_EQ(Step("FLtctl", 2), 0u);
  EXPECT_EQ(Emission(), 1u);
  EXPECT_EQ(Step("FLstate"), 4u);
  ASSERT_EQ(Step("FLpower", 0), 0u);
  EXPECT_EQ(Emission(), 0u);
  EXPECT_EQ(Step("FLstate"), 0u);
  EXPECT_EQ(sensor.ValuesOf(0x01EA).back(), 0u) << "power-off clears the sensor's interface word";
}

TEST_F(LaserBoard, ARecoveryLeavesALockedDownLaserOff) {
  Bind();
  Arm();
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  ASSERT_EQ(Emission(), 1u);
  ASSERT_EQ(Step("FLlock"), 0u);
  ASSERT_EQ(Step("FLesd"), 0u);
  EXPECT_EQ(LogCount("Moltane Fault recovery attempt.\n"), 1u);
  EXPECT_EQ(Emission(), 0u);
  EXPECT_EQ(Step("FLstate"), 3u);
}

TEST_F(LaserBoard, AnOpenTraceIsATamperAndTheLaserStaysOff) {
  Bind();
  Arm();
  transmitter.SetAdcCode(1, 0);
  transmitter.Set(0x44, 0x01);
  const uint64_t result = Step("FLspecfn", 4);
  EXPECT_EQ(result & 0xFFFF'FFFF, 0xFFFF'FFFFu) << "an infinite resistance saturates";
  EXPECT_EQ(result >> 32, 1u) << "ARMED";
  EXPECT_EQ(LogCount("Moltane FAULT_RDF_LO=1, FAULT_RDF_HI=0\n"), 1u);
  EXPECT_EQ(Step("FLflags") & 2, 2u);
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  EXPECT_EQ(Emission(), 0u);
  EXPECT_EQ(Step("FLvalid") & 0x20000, 0x20000u);
}

TEST_F(LaserBoard, UnreadableFaultRegistersAreTheBootFaultsOnlyForABrickedModule) {
  Bind();
  transmitter.RefuseReads(2);  // The state machine and the four fault registers.
  EXPECT_EQ(Step("FLvalid"), 0x8000u) << "not bricked: nothing to fall back on";
  EXPECT_EQ(LogCount("MOLTANE I2C error! ("), 1u);
  // A hard brick keeps the faults its safety read found: 0x44-0x46, then 0x43.
  transmitter.Set(0x44, 0x40);
  transmitter.Set(0x43, 0x02);
  ASSERT_EQ(Step("FLstatus", 3, 0), 3u);
  transmitter.Set(0x44, 0);
  transmitter.Set(0x43, 0);
  transmitter.RefuseReads(2);
  EXPECT_EQ(Step("FLvalid"), 0x9000u) << "bricked, and the boot faults are faults";
  EXPECT_EQ(LogCount("MOLTANE: *Boot* FLT 0x43=0x2 0x44=0x40 0x45=0x0 0x46=0x0 DAC 0x54=0x0 "
                     "Stat=3 Safe=3 Allow=0\n"),
            1u)
      << log();
  EXPECT_EQ(LogCount("MOLTANE Fault Decode 0x43 bit 1: RDF_LO Hard\n"), 1u);
  EXPECT_EQ(LogCount("MOLTANE Fault Decode 0x44 bit 6: BIST_RDF\n"), 1u);
  EXPECT_EQ(LogCount("MOLTANE Intensity=0, Skipping Projector Active and NotAllowed check!\n"), 1u);
  transmitter.RefuseReads(1);
  EXPECT_EQ(Step("FLerrs"), 0x4002u) << "0x43 bits 5-0, 0x44, 0x45, 0x46 from the boot faults";
  EXPECT_EQ(LogCount("MOLTANE I2C error! Getting boot faults... ("), 1u);
}

TEST_F(LaserBoard, TheDebugFunctionsTabulateTheNtcMeasureAChannelAndBypassTemperatures) {
  Bind();
  ASSERT_EQ(Step("FLspecfn", 0), 0u);
  EXPECT_EQ(LogCount("MOLTANE NTC test - "), 64u) << "codes 0 to 1008 in steps of 16";
  // Code 0x200: V = 512 / 1023 × 1.6; R = V × 15000 / (1.8 − V); 998951.575 / (ln(R / 10⁴) ×
  // 298.15 + 3350.5) − 273.15.
  const float volts = 512.0f / 1023.0f * 1.6f;
  const auto ohms = static_cast<float>(static_cast<double>(volts * 15000.0f) /
                                       (1.8 - static_cast<double>(volts)));
  const auto celsius = static_cast<float>(
      998951.575 / (std::log(static_cast<double>(ohms / 10000.0f)) * 298.15 + 3350.5) - 273.15);
  char line[64];
  std::snprintf(line, sizeof line, "MOLTANE NTC test - 0200,  %f.\n", static_cast<double>(celsius));
  EXPECT_EQ(LogCount(line), 1u) << line;
  ASSERT_EQ(Step("FLspecfn", 2, 4), 0u);
  std::snprintf(line, sizeof line, "Moltane ADC Measurement: channel 4, voltage: %f\n",
                static_cast<double>(volts));
  EXPECT_EQ(LogCount(line), 1u) << "the fixture's NTC code is 512";
  // With the bypass a hot die is not read and changes nothing.
  ASSERT_EQ(Step("FLspecfn", 3, 1), 0u);
  EXPECT_EQ(LogCount("Moltane bypassTemperatureRead=1\n"), 1u);
  transmitter.SetAdcCode(0, kDieHot);
  EXPECT_EQ(Step("FLtemp"), uint64_t{1} << 56) << "a cleared record, answered 1";
  EXPECT_EQ(Step("FLflags") & 1, 0u);
  ASSERT_EQ(Step("FLspecfn", 3, 0), 0u);
  EXPECT_NE(Step("FLtemp") >> 32 & 0xFFFF, 0u) << "measured again: the overheat bit";
  EXPECT_EQ(Step("FLflags") & 1, 1u);
}

}  // namespace
