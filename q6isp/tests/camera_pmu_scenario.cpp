// Board 172's SPMI controllers against the SPMI master models: mapping and reset as the registers
// show them, the request words and chunking of reads and writes, a late answer after a time-out,
// a slave that does not acknowledge, and the slaves' interrupt lines. The request words expected
// here are worked out from the command set by hand.
#include <regex>
#include <sstream>
#include <string>

#include "q6isp/drivers/ADC-DAC/wire/cd3710.h"
#include "q6isp/drivers/GPIO/wire/pemberk.h"
#include "q6isp/drivers/SPMI/wire/spmi.h"
#include "q6isp/tests/camera_pmu_jobs.h"
#include "q6isp/tests/support/task_stacks.h"
#include "rig/devices/camera/chips/cd3710_chip.h"
#include "rig/devices/camera/gpio_expander.h"
#include "rig/devices/camera/pmu/camera_pmu.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using namespace pmu_test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
namespace spmi = q6isp::wire::spmi;
namespace pmu_map = q6isp::wire::pemberk;
using PmuModel = rig::camera::CameraPmu;

constexpr uint32_t kBoard = 172;

/// The number that follows `prefix` in `text`.
double NumberAfter(const std::string& text, const std::string& prefix) {
  const size_t at = text.find(prefix);
  EXPECT_NE(at, std::string::npos) << prefix;
  return at == std::string::npos ? 0.0 : std::stod(text.substr(at + prefix.size()));
}

/// The index of the first write to `address` at or after `from` in the PMU's log.
size_t WriteIndex(const PmuModel& pmu, uint16_t address, size_t from = 0) {
  const auto& writes = pmu.writes();
  for (size_t index = from; index < writes.size(); ++index) {
    if (writes[index].address == address) return index;
  }
  ADD_FAILURE() << "no write to " << std::hex << address;
  return writes.size();
}

class CameraPmu : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().platform_id = kBoard;
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("controllers ready, hardware 1 1\n");
  }
  void AwaitOver(Job job) {
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  void Step(uint32_t step) { host.SetScratch(kStepRegister, step); }
  const std::string& log() { return host.log().text(); }
  /// The configuration block's address, from the table that boot argument 15 points at.
  uint64_t Routing() {
    const uint64_t table = camera.host().settings().boot_arguments.at(spmi::kAddressBootArgument);
    return board.bus().Read32(table + spmi::kConfigurationWord * 4);
  }
  uint32_t Master(unsigned bus, uint32_t offset) { return camera.spmi(bus).Peek32(offset); }

  rig::CameraBoard camera{board, "q6isp_camera_pmu_image"};
  rig::VrnHost& host = camera.host();
  rig::SpmiRegisterChip pmu;
  std::vector<std::string> changes;
};

TEST_F(CameraPmu, EachControllerRoutesItsBusToMasterZeroAndLeavesOnlyTheFaultVectorsEnabled) {
  camera.spmi(0).Attach(kPmuSlave, pmu);
  Run(Job::kTransactions);
  AwaitOver(Job::kTransactions);
  for (unsigned bus = 0; bus < 2; ++bus) {
    EXPECT_EQ(Master(bus, spmi::kMasterEnable), 1u) << bus;
    EXPECT_EQ(Master(bus, spmi::kBlockEnable), 1u) << bus;
    EXPECT_EQ(Master(bus, spmi::kMasterId), 0u) << bus;
    for (unsigned word = 0; word < spmi::kVectorWords; ++word) {
      EXPECT_EQ(Master(bus, spmi::VectorEnable(word)), word == 6 ? 0xFFFF'FFF0u : 0u)
          << "bus " << bus << " word " << word;
    }
  }
  const auto routing = [&](unsigned bus) {
    return board.bus().Read32(Routing() + spmi::config::Routing(bus));
  };
  EXPECT_EQ(routing(0), 0x1u);
  EXPECT_EQ(routing(1), 0x10u);
  EXPECT_EQ(routing(2), 0u) << "bus 2 has no controller here";
}

TEST_F(CameraPmu, ReadsAndWritesChooseTheirCommandAndChunkTheirData) {
  for (uint16_t index = 0; index < 20; ++index) pmu[0x1234 + index] = 0x10 + index;
  pmu[0x1F] = 0x1F;
  pmu[0x20] = 0x20;
  camera.spmi(0).Attach(kPmuSlave, pmu);
  Run(Job::kTransactions);
  AwaitOver(Job::kTransactions);

  EXPECT_THAT(log(), HasSubstr("register write 0\nregister 0 write 0\nlong read 0\n"
                               "long read bytes: 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e "
                               "1f 20 21 22 23\nextended write 0\nshort reads 0 0\n"
                               "short read bytes 1f 20\nWrite16 0\n"));
  EXPECT_THAT(log(), HasSubstr("Spmi0:ReadInternal Read must have notification SEMA\n"));
  EXPECT_THAT(log(), HasSubstr("no semaphore 1\nfree slots 64\n"));
  EXPECT_EQ(pmu[0x05], 0x80);
  EXPECT_EQ(pmu[0x00], 0x7F);
  for (uint16_t index = 0; index < 17; ++index) EXPECT_EQ(pmu[0x40 + index], 0x60 + index);
  EXPECT_EQ(pmu[0x6200], 0xBE);
  EXPECT_EQ(pmu[0x6201], 0xEF);
  // Command byte, slave 9 in bits 8-11, the flag (bit 14) and, on the last request of a batch,
  // notify (bit 15); addresses above.
  EXPECT_THAT(camera.spmi(0).carried(),
              ElementsAre(0x8005'C940,                            // Register Write 0x80 at 5
                          0x7F00'C980,                            // Register 0 Write 0x7F
                          0x1234'493F, 0x123C'493F, 0x1244'C93B,  // 8 + 8 + 4 bytes, long
                          0x0040'490F, 0x0050'C900,               // 16 + 1 bytes at 0x40, 0x50
                          0x001F'C960, 0x0020'C920,               // Register Read, Ext Read 1
                          0x6200'C931));                          // 2 bytes long at 0x6200
}

TEST_F(CameraPmu, ALateAnswerAfterATimeOutOnlyFreesItsSlot) {
  camera.spmi(0).Attach(kPmuSlave, pmu);
  pmu[0x01] = 0x3C;
  camera.spmi(0).HoldNextAnswer(15ms);
  Run(Job::kLateAnswer);
  host.AwaitLog("late read 2\n");
  EXPECT_THAT(log(), HasSubstr("RequestProcess TS: "));
  EXPECT_THAT(log(), HasSubstr(" timed out after 10 ms!"));
  AwaitOver(Job::kLateAnswer);
  EXPECT_THAT(log(), HasSubstr("after the late answer: canary a5, signalled 0, free slots 64\n"));
  EXPECT_THAT(log(), HasSubstr("next read 0 3c\n"));
  EXPECT_THAT(log(), Not(HasSubstr("Unexpected response")));
}

TEST_F(CameraPmu, AReadLongerThanThePoolFailsWithoutTraffic) {
  camera.spmi(0).Attach(kPmuSlave, pmu);
  Run(Job::kOversizedRead);
  AwaitOver(Job::kOversizedRead);
  EXPECT_THAT(log(), HasSubstr("Spmi0:ReadInternal request list full, wait for pending requests"));
  EXPECT_THAT(log(), HasSubstr("oversized read 1, free slots 64\n"));
  EXPECT_TRUE(camera.spmi(0).carried().empty());
}

TEST_F(CameraPmu, ASlaveThatDoesNotAcknowledgeIsAFaultWithItsExtension) {
  Run(Job::kAbsentSlave);
  AwaitOver(Job::kAbsentSlave);
  EXPECT_THAT(log(), HasSubstr("absent read 2\n"));
  EXPECT_THAT(log(), HasSubstr("Spmi0:FaultProcess FAULT! Type 0 cmdId 0x38 slaveId 0x7 "
                               "addr 0x1000 err 0x1\n"));
  // Without an answer the request stays listed until the list is drained.
  EXPECT_THAT(log(), HasSubstr("faults +1, free slots 63\n"));
  EXPECT_THAT(log(), Not(HasSubstr("ext word missing")));
  EXPECT_THAT(log(), HasSubstr("suspend 0, free slots 64, faults 0\n")) << "the list drained";
}

TEST_F(CameraPmu, AControllerOnALineOfNoBusRoutesNothing) {
  Run(Job::kStrayLine);
  AwaitOver(Job::kStrayLine);
  EXPECT_THAT(log(), HasSubstr("SpmiStray:ConfigAndBaseAddressSet no SPMI instance for line 40, "
                               "routing skipped\n"));
  EXPECT_THAT(log(), HasSubstr("stray hardware 1\n"));
  for (unsigned bus = 0; bus < 3; ++bus) {
    EXPECT_EQ(board.bus().Read32(Routing() + spmi::config::Routing(bus)),
              bus < 2 ? 1u << 4 * bus : 0u);
  }
  EXPECT_EQ(Master(2, spmi::kMasterEnable), 1u);
}

TEST_F(CameraPmu, SlaveLinesWakeTheirSemaphoresInOrder) {
  camera.spmi(0).Attach(kPmuSlave, pmu);
  Run(Job::kInterruptLines);
  host.AwaitLog("lines bound\n");
  for (const char* line : {"register again: 0\nregister 2: 0\nregister 3: 0\n", "register 4: 1\n",
                           "unregister 0: 0, again: 1\n"}) {
    EXPECT_THAT(log(), HasSubstr(line));
  }
  EXPECT_THAT(log(), HasSubstr("Spmi0: ExternalInterruptSemaRegister IRQ 196 SEMA list full!\n"));
  EXPECT_THAT(log(), HasSubstr("Spmi0: ExternalInterruptSemaRegister dup IRQ 196 idx 1 SEMA "));
  const uint32_t vector = spmi::SlaveLineVector(kTestLine);
  EXPECT_EQ(vector, 228u);
  EXPECT_NE(Master(0, spmi::VectorEnable(vector / 32)) & 1u << (vector % 32), 0u);
  camera.spmi(0).RaiseSlaveLine(kTestLine);
  Step(1);
  host.AwaitLog("lines free\n");
  EXPECT_THAT(log(), HasSubstr("semaphore 1: 1\nsemaphore 2: 1\nsemaphore 3: 1\n"));
  EXPECT_EQ(Master(0, spmi::VectorEnable(vector / 32)) & 1u << (vector % 32), 0u);
  host.AwaitLog("enables set\n");
  EXPECT_EQ(Master(0, spmi::kExternalInterruptEnable), spmi::kCommonEnable | 1u << 3)
      << "one user of the common enable left; group 16 refused";
  EXPECT_THAT(log(), HasSubstr("no slave line group 16"));
  Step(2);
  AwaitOver(Job::kInterruptLines);
  EXPECT_EQ(Master(0, spmi::kExternalInterruptEnable), 1u << 3);
}

// The handler takes the lowest pending vector that is enabled, whatever word it lies in; the
// values are the lines' vectors as the map numbers them (3, and 200 + 32).
TEST_F(CameraPmu, TheVectorReadIsTheLowestPendingAndEnabledOne) {
  Run(Job::kVectorOrder);
  host.AwaitLog("vectors enabled, masked\n");
  camera.spmi(0).RaiseSlaveLine(kHighLine);
  camera.spmi(0).RaiseSlaveLine(kLowLine);
  Step(1);
  AwaitOver(Job::kVectorOrder);
  EXPECT_THAT(log(), HasSubstr("vector both 3, high only 232, none 288, low again 3\n"));
  EXPECT_EQ(Master(0, spmi::VectorStatus(0)) & 1u << 3, 0u);
  EXPECT_EQ(Master(0, spmi::VectorStatus(7)) & 1u << 8, 0u);
}

TEST_F(CameraPmu, TheIspPinsDriveTheirWordsActiveLowBelowFour) {
  camera.pins().OnChange([&](unsigned pin, bool high) {
    changes.push_back(std::to_string(pin) + (high ? "+" : "-"));
  });
  Run(Job::kIspPins);
  AwaitOver(Job::kIspPins);
  EXPECT_THAT(log(), HasSubstr("instance 1\nset 1 1 1 1 1\nread 1 1 0 0 0\n"
                               "read again 1 0, configure 0\n"));
  // Pin words: 0x220 and 0x240 for pins 1 and 2 (bit 0 low-active), 0x4000 for 4, 0x4034 for 17.
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'4220) & 1, 0u);
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'4240) & 1, 1u) << "driven low again";
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'8000), 0x40u);
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'8034), 0x41u);
  EXPECT_THAT(changes, Not(testing::Contains(testing::StartsWith("20"))));
}

// Scenario 10's PMU part, the values worked out from the register map by hand.
TEST_F(CameraPmu, APmuGoesFromResetToActiveAndDrivesItsOutputsByRevision) {
  PmuModel pmu1(board, camera.spmi(0), pmu_map::kRevisionB0Alt);
  PmuModel pmu2(board, camera.spmi(1), pmu_map::kRevisionA0Alt);
  pmu1.SetTemperature(45.0);
  Run(Job::kPmuStart);
  host.AwaitLog("enable PMU1\n");
  const rig::Duration enabled = board.now();
  pmu1.Enable();
  Step(1);
  host.AwaitLog("PMU1 initialize 0\n");
  EXPECT_GE(pmu1.writes().at(WriteIndex(pmu1, pmu_map::kSequencer)).at - enabled,
            PmuModel::kIdleDelay)
      << "the sequencer starts once idle was seen";
  EXPECT_EQ(pmu1.WritesTo(pmu_map::kSequencer), std::vector<uint8_t>{3});
  EXPECT_EQ(Master(0, spmi::ClockPause(9)), PmuModel::kPowerStateOn);
  EXPECT_EQ(spmi::ClockPause(9), 0x074u);
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU1: Initialize PEMBERK B0 chip rev code 0xc9\n"));
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU1: Initialize TS: "));
  EXPECT_EQ(pmu1.WritesTo(pmu_map::kActiveRequest), std::vector<uint8_t>{0});
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU1: Initialize PEMBERK OTP trim value - 0x3c\n"));

  host.AwaitLog("enable PMU2\n");
  pmu2.Enable();
  Step(2);
  AwaitOver(Job::kPmuStart);
  EXPECT_THAT(log(), HasSubstr("PMU1 set 1 voltage 1 clock 0 0 slot 0\n"));
  EXPECT_EQ(pmu1.WritesTo(0x1204), std::vector<uint8_t>{1});
  EXPECT_EQ(pmu1.WritesTo(0x6200), std::vector<uint8_t>{165}) << "(2850 - 1200) / 10";
  EXPECT_EQ(pmu1.WritesTo(0x1F01), std::vector<uint8_t>{0x19})
      << "B0's 4 mA is code 3; 6 mA is never coded, so the second call writes nothing";
  const size_t unlock = WriteIndex(pmu1, pmu_map::kTestUnlock);
  const size_t slot = WriteIndex(pmu1, 0x126F, unlock);
  EXPECT_LT(slot, WriteIndex(pmu1, pmu_map::kTestExit, slot));
  EXPECT_EQ(pmu1.Peek(0x126F), 2) << "written while unlocked";
  EXPECT_FALSE(pmu1.unlocked());
  // 0x4064 = 0xA7F0 gives offset 0x7F0 = 2032; 0x4001 = 0x07, 0x4002 = 0xA5 give raw 2647.
  EXPECT_EQ(pmu1.Peek(pmu_map::kAdcResult), 0x07);
  EXPECT_EQ(pmu1.Peek(pmu_map::kAdcResult + 1), 0xA5);
  EXPECT_NEAR(NumberAfter(log(), "PMU1 temperature "), 100.0f - 0.0894f * 615.0f, 0.001);
  EXPECT_NEAR(NumberAfter(log(), "PMU1 temperature "), 45.019, 0.001);

  EXPECT_THAT(log(), HasSubstr("PMU2 initialize 0 slot 1\n"));
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU2: Initialize PEMBERK A0 chip rev code 0x81\n"));
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU2: PowerOnOffSlotConfigure: SLOT_2 unsupported on "
                               "PEMBERK A0\n"));
  EXPECT_TRUE(pmu2.WritesTo(0x126F).empty());
}

TEST_F(CameraPmu, AnA0PmusOperationsWriteWhatItsMapSays) {
  PmuModel pmu(board, camera.spmi(0), pmu_map::kRevisionA0Alt);
  pmu.SetAdcReading(18, 1000);
  pmu[0x1DC2] = 0x00;
  Run(Job::kPmuOperations);
  host.AwaitLog("enable PMU\n");
  EXPECT_THAT(log(), HasSubstr("not enabled 2\n"));
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU: Initialize Wait for idle state timeout!"));
  pmu.Enable();
  board.RunFor(6ms);
  Step(1);
  host.AwaitLog("input bound\n");
  pmu.DriveInput(0, true);
  AwaitOver(Job::kPmuOperations);
  EXPECT_THAT(log(), HasSubstr("Initialize: Already ON, skip RESET to IDLE wait\n"));
  EXPECT_THAT(log(), HasSubstr("initialize 0 powered 1\n"));
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU: Initialize PEMBERK A0 chip rev code 0x81\n"));
  // Configure(4, pull 0x40, drive 0x400): 0x04 | 0x10 into registers 1 and 2; (5, mode 1) 0x40.
  EXPECT_THAT(log(), HasSubstr("configure 1 0 0\n"));
  EXPECT_EQ(pmu.WritesTo(0x1D01), std::vector<uint8_t>{0x14});
  EXPECT_EQ(pmu.WritesTo(0x1D02), std::vector<uint8_t>{0x14});
  EXPECT_EQ(pmu.WritesTo(0x1D04).front(), 0x40);
  // GpioSet(5, true) builds on the cached 0x40; GpioSet(2, true) touches only bit 2 of 0x1F04.
  EXPECT_EQ(pmu.WritesTo(0x1D04).back(), 0x41);
  EXPECT_EQ(pmu.WritesTo(pmu_map::kClockLevels), std::vector<uint8_t>{0x04});
  EXPECT_THAT(log(), HasSubstr("read 0 0\n"));
  for (const char* line : {"voltage 18 1800: 1\n", "voltage 25 1000: 1\n", "voltage 17 1500: 1\n",
                           "voltage 24 5000: 1\n", "voltage 27 1000: 0\n"}) {
    EXPECT_THAT(log(), HasSubstr(line));
  }
  EXPECT_EQ(pmu.WritesTo(0x6100), std::vector<uint8_t>{60});
  EXPECT_EQ(pmu.WritesTo(0x6800), std::vector<uint8_t>{120});
  EXPECT_EQ(pmu.WritesTo(0x2300), std::vector<uint8_t>{160});
  EXPECT_EQ(pmu.WritesTo(0x6700), std::vector<uint8_t>{0xFF});
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU unable to set voltage of 1000"));
  EXPECT_THAT(log(), HasSubstr("clock 0 0 1\n"));
  EXPECT_EQ(pmu.WritesTo(0x1F01), std::vector<uint8_t>{0x09}) << "A0's 4 mA is code 1, once";
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU unable to set clk drive strength of 4"));
  EXPECT_THAT(log(), HasSubstr("slots 1 1 0\n"));
  EXPECT_THAT(log(), HasSubstr("index 2 is not POWERONOFF_SLOT configurable\n"));
  EXPECT_THAT(log(), HasSubstr("SLOT_3 unsupported for index 4\n"));
  EXPECT_EQ(pmu.Peek(0x126E), 1);
  EXPECT_THAT(log(), HasSubstr("adc channels 1 153 154 1 50 -1 0 -1 -1\n"));
  // Channel 18: 1.221 mV a count.
  EXPECT_THAT(log(), HasSubstr(" GPIODrvPMU: ADC read[18, 3e8] = 1221.000"));
  EXPECT_THAT(log(), HasSubstr("adc 155 0.000\n"));
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU unsupported ADC channel 7\n"));
  EXPECT_THAT(log(), HasSubstr("interrupts 1 1 0\n"));
  EXPECT_THAT(log(), HasSubstr("index 17 not true GPIO, not configurable\n"));
  EXPECT_THAT(log(), HasSubstr("GPIODrvPMU index 5 not configure to be Input\n"));
  EXPECT_THAT(log(), HasSubstr("input line 1 clear 0 unbind 0\n"));
  EXPECT_EQ(pmu.WritesTo(pmu_map::kGpioInterruptClearLow), std::vector<uint8_t>{0x01});
}

// Scenario 11's bridge part. The packets and SPMI words are worked out from the packet format and
// the SPMI command set by hand.
TEST_F(CameraPmu, BridgesTunnelI2cThroughThePmuAndRecoverFromANack) {
  PmuModel pmu1(board, camera.spmi(0), pmu_map::kRevisionB0Alt);
  PmuModel pmu2(board, camera.spmi(1), pmu_map::kRevisionA0Alt);
  rig::camera::GpioExpander expander;
  pmu1.bus(1).Attach(0x75, expander);
  rig::I2cRegisterChip sensor(2);
  for (uint8_t index = 0; index < 4; ++index) sensor[0x16 + index] = 0x11 * (index + 1);
  pmu2.bus(2).Attach(0x1A, sensor);
  Run(Job::kBridges);
  host.AwaitLog("bridges ready 1 1 1\n");
  EXPECT_THAT(log(), HasSubstr("controllers took 6 resources 6 semaphores\n"));
  EXPECT_THAT(log(), HasSubstr("bridge took 2 resources 6 semaphores\n"));
  EXPECT_THAT(log(), HasSubstr("Smb16:CSMBusControllerPemberkBridge SMB 4 invalid for Pemberk"));
  // The task's first Reset flushed both FIFO pairs; SetSMBRegisters came after it.
  EXPECT_THAT(pmu1.WritesTo(0x3117), ElementsAre(0x1D, 0x4D, 0xFD));
  const size_t flushAll =
      WriteIndex(pmu1, 0x3117, WriteIndex(pmu1, 0x3117, WriteIndex(pmu1, 0x3117) + 1) + 1);
  const size_t check = WriteIndex(pmu1, 0x3105, flushAll);
  EXPECT_EQ(pmu1.writes().at(check).value, 3);
  const size_t watermarks = WriteIndex(pmu1, 0x3101, check);
  EXPECT_EQ(pmu1.writes().at(watermarks + 1).address, 0x3102);
  EXPECT_THAT(pmu1.WritesTo(0x3101), ElementsAre(0xBD));
  EXPECT_THAT(pmu1.WritesTo(0x3104), ElementsAre(0x7D));
  EXPECT_THAT(camera.spmi(0).carried(), testing::Contains(0x3101'C933u))
      << "the four watermarks in one long write";
  EXPECT_EQ(pmu1.writes().at(WriteIndex(pmu1, 0x3100, watermarks)).value, 1);
  for (const unsigned line : {31u, 23u, 27u, 21u}) {
    const uint32_t vector = spmi::SlaveLineVector(line);
    EXPECT_NE(Master(0, spmi::VectorEnable(vector / 32)) & 1u << (vector % 32), 0u) << line;
  }
  Step(1);
  AwaitOver(Job::kBridges);

  // B0 read of 0x1111 at 0x75, id 1: 06 01 EA 11 11 07 00 EB as one long write to 0x31E0.
  const std::vector<uint8_t> lp = pmu1.WritesTo(0x31E0);
  ASSERT_GE(lp.size(), 8u);
  EXPECT_THAT(std::vector<uint8_t>(lp.begin(), lp.begin() + 8),
              ElementsAre(0x06, 0x01, 0xEA, 0x11, 0x11, 0x07, 0x00, 0xEB));
  EXPECT_THAT(camera.spmi(0).carried(), testing::Contains(0x31E0'0937u));
  EXPECT_THAT(camera.spmi(0).carried(), testing::Contains(0x31E2'C938u)) << "the drain";
  EXPECT_THAT(log(), HasSubstr("expander initialize 0\n"));
  EXPECT_THAT(log(), HasSubstr("expander voltage 1\nexpander pending 1\n"));
  EXPECT_THAT(log(), HasSubstr("expander outputs 1800.0 pending 0\n"));
  EXPECT_DOUBLE_EQ(expander.millivolts(), 1800.0);
  EXPECT_THAT(pmu1.bridge(1).flagged(), ElementsAre(1, 2, 3, 4, 5, 7));
  EXPECT_THAT(pmu1.bridge(1).played(), testing::IsSupersetOf({6}));

  // The absent chip: skipped, the EVENT bit cleared, the read FIFO flushed until empty.
  EXPECT_THAT(log(), HasSubstr("absent 1 errors +1\n"));
  const std::vector<uint8_t> control = pmu1.WritesTo(0x3117);
  EXPECT_EQ(control.back(), 0x2D);
  EXPECT_NE(std::find(control.begin(), control.end(), 0x1D), control.end());
  EXPECT_THAT(pmu1.WritesTo(0x3400), ElementsAre(0x02));
  EXPECT_EQ(pmu1.Peek(0x3400), 0);
  EXPECT_THAT(log(), Not(HasSubstr("retry")));

  // Base revision, id 1: 12 02 34 00 16 13 04 35.
  EXPECT_THAT(pmu2.WritesTo(0x32E0), ElementsAre(0x12, 0x02, 0x34, 0x00, 0x16, 0x13, 0x04, 0x35));
  EXPECT_THAT(log(), HasSubstr("Smb10 read 0: 11 22 33 44\n"));
  EXPECT_THAT(log(), HasSubstr("Smb10 pool 128 trigger queue 0\n"));
  EXPECT_THAT(log(), HasSubstr("  Default priority = LP\n"));
  EXPECT_THAT(log(), HasSubstr("  Request pool avalibility = 128\n"));
  EXPECT_THAT(log(), HasSubstr("bridges gave back 2 resources 6 semaphores\n"));
}

/// Both PMUs on their controllers, with a register chip at the bridge cases' address behind the
/// bridges of "Smb5" and "Smb10".
class BridgeEdges : public CameraPmu {
 protected:
  /// What the PMU's log holds of `address` from `from` on.
  static std::vector<uint8_t> WritesSince(const PmuModel& pmu, uint16_t address, size_t from) {
    std::vector<uint8_t> values;
    for (size_t index = from; index < pmu.writes().size(); ++index) {
      if (pmu.writes()[index].address == address) values.push_back(pmu.writes()[index].value);
    }
    return values;
  }
  /// The SPMI words of one-byte reads of `reg` on controller `bus`.
  size_t ReadsOf(unsigned bus, uint16_t reg) {
    const std::vector<uint32_t>& words = camera.spmi(bus).carried();
    return std::count_if(words.begin(), words.end(), [&](uint32_t word) {
      return word >> 16 == reg && (word & 0x0F00) == 0x0900 && (word & 0xFF) == 0x38;
    });
  }

  PmuModel pmu1{board, camera.spmi(0), pmu_map::kRevisionB0Alt};
  PmuModel pmu2{board, camera.spmi(1), pmu_map::kRevisionA0Alt};
  rig::I2cRegisterChip chip5{1}, chip10{1};
};

// Three NACK interrupts that are not "Smb5"'s pending write's, on its held bus: another bridge's
// EVENT bit alone; its own bit with NACK_INFO0 not recording a NACK; and a recorded NACK of a
// command id that nothing pending has. The write stays pending and unsignalled throughout.
TEST_F(BridgeEdges, NacksThatAreNotAPendingRequestsLeaveItPending) {
  pmu1.bridge(1).Hold(true);
  Run(Job::kNackEdges);
  host.AwaitLog("nack edge 1 ready\n");
  size_t mark = pmu1.writes().size();
  pmu1.bridge(0).RaiseNack(0x80, 0x01);
  Step(1);
  host.AwaitLog("nack edge 1: ");
  EXPECT_THAT(log(), HasSubstr("nack edge 1: pending 1 signalled 0 errors +0\n"));
  EXPECT_THAT(WritesSince(pmu1, 0x3400, mark), testing::IsEmpty()) << "bridge 0's bit is not ours";
  EXPECT_THAT(WritesSince(pmu1, 0x3117, mark), testing::IsEmpty());
  EXPECT_EQ(pmu1.Peek(0x3400), 0x01);

  host.AwaitLog("nack edge 2 ready\n");
  mark = pmu1.writes().size();
  pmu1.bridge(1).RaiseNack(0x00, 0x01);
  Step(2);
  host.AwaitLog("nack edge 2: ");
  EXPECT_THAT(log(), HasSubstr("Smb5: NackProcess EVENT 0x3, INFO 00, Invalid NACK!"));
  EXPECT_THAT(log(), HasSubstr("nack edge 2: pending 1 signalled 0 errors +0\n"));
  EXPECT_THAT(WritesSince(pmu1, 0x3400, mark), ElementsAre(0x02)) << "its own bit, still cleared";
  EXPECT_THAT(WritesSince(pmu1, 0x3117, mark), testing::IsEmpty()) << "no FIFO skipped";
  EXPECT_EQ(pmu1.Peek(0x3400), 0x01);

  host.AwaitLog("nack edge 3 ready\n");
  mark = pmu1.writes().size();
  pmu1.bridge(1).RaiseNack(0x80, kUnpendingId);
  Step(3);
  host.AwaitLog("nack edge 3: ");
  EXPECT_THAT(log(),
              HasSubstr("Smb5: ErrNackSignal no matching nack CMD_ID (42), possible flush?\n"));
  EXPECT_THAT(log(), HasSubstr("nack edge 3: pending 1 signalled 0 errors +1\n"));
  EXPECT_THAT(WritesSince(pmu1, 0x3117, mark), ElementsAre(0x1D));
  EXPECT_THAT(WritesSince(pmu1, 0x3400, mark), ElementsAre(0x02));
  EXPECT_THAT(log(), Not(HasSubstr("Async transaction ID")));
  AwaitOver(Job::kNackEdges);
}

// The bytes of each case are worked out from the packet sizes by hand (a write: sub-address,
// data and three bytes); at 1 MHz a byte takes 8 us, with half again as reserve.
TEST_F(BridgeEdges, TriggerRefusesWhatCannotFitAndRedirectsHpWhenLpHasRoom) {
  struct Expected {
    const char* what;
    uint32_t result;
    size_t lp, hp;  ///< Bytes that reached the command FIFO windows, held ones included.
  };
  constexpr Expected kExpected[] = {
      {"193 LP bytes never fit", 1, 0, 0},
      {"192 fit no FIFO that holds at most 191", 3, 0, 0},
      {"150 held + 42 > 191", 3, 150, 0},
      {"150 held + 41 fit", 0, 191, 0},
      {"HP 40 held + 30 > 63: redirected to LP", 0, 30, 40},
      {"redirected, LP 170 held + 30 >= 192", 3, 170, 40},
      {"59 B: 472 us + 236 > 700", 4, 0, 0},
      {"58 B: 464 us + 232 <= 700", 0, 58, 0},
  };
  static_assert(std::size(kExpected) == std::size(kTriggerCases));
  pmu1.bridge(1).Hold(true);
  Run(Job::kBridgeCases);
  host.AwaitLog("bridges ready\n");
  for (size_t index = 0; index < std::size(kExpected); ++index) {
    const Expected& expected = kExpected[index];
    SCOPED_TRACE(expected.what);
    const size_t mark = pmu1.writes().size();
    Step(static_cast<uint32_t>(index + 1));
    const std::string line = "trigger case " + std::to_string(index) + ": ";
    host.AwaitLog(line);
    EXPECT_THAT(log(), HasSubstr(line + std::to_string(expected.result) + " queue 0 pool 128\n"))
        << "every record is back or pending";
    EXPECT_EQ(WritesSince(pmu1, 0x31E0, mark).size(), expected.lp);
    EXPECT_EQ(WritesSince(pmu1, 0x31E1, mark).size(), expected.hp);
  }
  EXPECT_THAT(log(), HasSubstr("Smb5: Trigger FIFO full fail need LP 193 HP 0, last req WRITE "
                               "(0x30, 0000)\n"));
  EXPECT_THAT(log(),
              HasSubstr("Smb5: Trigger FIFO full occu LP 150 HP 0, need LP 42 HP 0 try 4\n"));
  EXPECT_THAT(log(), HasSubstr("Smb5: Trigger HP FIFO will overflow, redirect 30 to LP\n"));
  EXPECT_THAT(log(), HasSubstr("Smb5: (Trigger) Not enough time:"));
  EXPECT_THAT(log(), HasSubstr("\t\t timeLimit 700 < txTimeUs 472\n"));
  Step(kReleasedStep);
  AwaitOver(Job::kBridgeCases);
}

TEST_F(BridgeEdges, ErrorsWarningsPollsAndTheDebugFunctionActOnTheBridgesRegisters) {
  pmu1.bus(1).Attach(0x30, chip5);
  pmu2.bus(2).Attach(0x30, chip10);
  pmu1.bridge(1).Hold(true);
  Run(Job::kBridgeCases);
  host.AwaitLog("bridges ready\n");
  for (uint32_t step = 1; step <= std::size(kTriggerCases); ++step) Step(step);

  // SIB_EVENT_ERROR_1 = 0x05: the LP command FIFO skipped (bytes held) or flushed (empty), then
  // the LP read FIFO flushed.
  Step(kErrorStep);
  host.AwaitLog("error case ready\n");
  size_t mark = pmu1.writes().size();
  pmu1.bridge(1).RaiseError(0, 0x05);
  host.AwaitLog("Smb5: ErrProcess Got an ERROR_1 event 0x5, occ LP 10 HP 0");
  EXPECT_EQ(WritesSince(pmu1, 0x3117, mark), (std::vector<uint8_t>{0x15, 0x2D}));
  EXPECT_EQ(pmu1.bridge(1).Peek(0x20), 0);
  Step(kEmptyErrorStep);
  host.AwaitLog("empty error case ready\n");
  mark = pmu1.writes().size();
  pmu1.bridge(1).RaiseError(0, 0x05);
  host.AwaitLog("Smb5: ErrProcess Got an ERROR_1 event 0x5, occ LP 0 HP 0");
  EXPECT_EQ(WritesSince(pmu1, 0x3117, mark), (std::vector<uint8_t>{0x1D, 0x2D}));
  EXPECT_THAT(log(), HasSubstr("Smb5: SmbTask Recieved error IRQ\n"));

  pmu1.bridge(1).Hold(false);
  pmu1.bridge(1).SetOverflowWarnings({1, 0, 0, 2});
  pmu1.bridge(1).AnswerFullOnce();
  pmu2.bridge(2).AnswerFullOnce();
  const size_t hpDoneReads = ReadsOf(0, 0x311E);
  Step(kReleasedStep);
  AwaitOver(Job::kBridgeCases);
  EXPECT_THAT(log(), HasSubstr("Smb5: WarnProcess HPW overflow warning, watermark reached!\n"));
  EXPECT_THAT(log(), HasSubstr("Smb5: WarnProcess LPR overflow warning, watermark reached!\n"));
  EXPECT_THAT(log(), Not(HasSubstr("LPW overflow")));
  EXPECT_THAT(log(), HasSubstr("warn 0\n"));
  for (uint8_t offset = 0x21; offset <= 0x24; ++offset) EXPECT_EQ(pmu1.bridge(1).Peek(offset), 0);
  // Wait(5, HP) on a done flag that never rises: five reads and no completion.
  EXPECT_THAT(log(), HasSubstr("wait 1\n"));
  EXPECT_EQ(ReadsOf(0, 0x311E) - hpDoneReads, 5u);
  EXPECT_THAT(log(), HasSubstr("  i2cDumpAddrs = 1a00000000000000, "));
  // A first LP occupancy of 192 is read again on the base revision only.
  EXPECT_THAT(log(), HasSubstr("occupancy 192 0\n"));
  // Ids from the retired counter: every third, and the one with the semaphore.
  EXPECT_THAT(log(), HasSubstr("Smb5 flags 1\n"));
  EXPECT_THAT(pmu1.bridge(1).flagged(), testing::IsSupersetOf({3, 6, 9, 11}));
  // A completion whose LAST_INT_CMD_ID equals the retired counter, with 16 (B0: 64) pending.
  EXPECT_THAT(log(), HasSubstr("Smb10 retire: pending 16, wait 0, pending 0, pool 128, "
                               "signalled 1\n"));
  EXPECT_THAT(log(), HasSubstr("Smb5 retire: pending 64, wait 0, pending 0, pool 128, "
                               "signalled 1\n"));
}

// A bridge posts a whole command FIFO's packets without waiting for their SPMI writes: the
// master's request queue holds them while it carries them at its bus rate. Two FIFOs' worth at
// once is more than it holds, and the controller's five tries without a pause cannot wait for it.
TEST_F(BridgeEdges, AFullCommandFifoIsPostedAtOnceAndTwoOverflowTheSpmiQueue) {
  pmu2.bus(2).Attach(0x30, chip10);
  pmu1.bus(0).Attach(0x30, chip5);
  Run(Job::kPostedBatches);
  host.AwaitLog("posted 191 B: ");
  EXPECT_THAT(log(), HasSubstr("posted 191 B: 0\n"));
  EXPECT_THAT(log(), Not(HasSubstr("RO_QUEUE full")));
  for (uint32_t reg = 0; reg < 187; ++reg) {
    ASSERT_EQ(chip10[reg], static_cast<uint8_t>(3 * reg + 1)) << "register " << reg;
  }
  Step(1);
  AwaitOver(Job::kPostedBatches);
  EXPECT_THAT(log(), HasSubstr("burst of 2 x 191 B: 0 1\n"));
  EXPECT_THAT(log(), HasSubstr("Spmi0:RequestEnqueue RO_QUEUE full!"));
  EXPECT_THAT(log(), HasSubstr("Smb5: Trigger: SendWRITEOps error 1"));
  EXPECT_THAT(log(), Not(HasSubstr("Smb4: Trigger: SendWRITEOps error")));
}

// The base revision checks the LP command FIFO before each packet: with the first of three queued
// writes still in it, the other two and an asynchronous read are dropped, and Trigger and the read
// say so instead of answering success. The records of the dropped packets are retired with the
// next completion, the read's without draining or signalling: a synchronous write after the bus
// is let go completes and every record is back.
TEST_F(BridgeEdges, PacketsDroppedOnTheReadinessCheckAreAFailedTrigger) {
  pmu2.bus(2).Attach(0x30, chip10);
  pmu2.bridge(2).Hold(true);
  Run(Job::kDroppedPackets);
  host.AwaitLog("async read ");
  EXPECT_THAT(log(), HasSubstr("queued trigger 4\n"));
  for (const uint8_t reg : {kDroppedFirst + 1, kDroppedFirst + 2}) {
    std::ostringstream line;
    line << "Smb10: SendWriteOps Dropping WRITE to (0x30) Reg: 0x" << std::hex << int{reg} << "\n";
    EXPECT_THAT(log(), HasSubstr(line.str()));
  }
  EXPECT_THAT(log(), HasSubstr("Smb10: Trigger: SendWRITEOps error 4"));
  EXPECT_THAT(log(), HasSubstr("Smb10: SendReadOps Dropping READ from (0x30) Reg: 0x10\n"));
  EXPECT_THAT(log(), HasSubstr("async read 4\n"));
  pmu2.bridge(2).Hold(false);
  Step(1);
  AwaitOver(Job::kDroppedPackets);
  EXPECT_THAT(log(), HasSubstr("write after 0 pool 128\n"));
  EXPECT_THAT(log(), HasSubstr("async read signalled 0 byte 5a\n"))
      << "a read that never reached the bus drains nothing and wakes nobody";
  EXPECT_EQ(chip10[kDroppedFirst], kDroppedValues[0]);
  EXPECT_EQ(chip10[kDroppedFirst + 1], 0) << "never on the bus";
  EXPECT_EQ(chip10[kDroppedFirst + 2], 0) << "never on the bus";
  EXPECT_EQ(chip10[kAfterDropped], kAfterDroppedValue);
}

// Scenario 11's bias supply behind the base bridge; the codes from 4750 + 50 and -16250 - 20 mV
// a code, by hand.
TEST_F(BridgeEdges, TheBiasSupplyWorksBehindTheBaseBridge) {
  rig::Cd3710Chip bias{board};
  pmu2.bus(2).Attach(q6isp::wire::cd3710::kAddress, bias);
  Run(Job::kBias);
  AwaitOver(Job::kBias);
  EXPECT_THAT(log(), HasSubstr("bias errors +0\n")) << "the unanswered wake read, taken back";
  EXPECT_THAT(log(), HasSubstr("CD3710 NARV VSPAD 3710\n"));
  const std::vector<uint8_t> block(std::begin(q6isp::wire::cd3710::kConfigurationBlock),
                                   std::end(q6isp::wire::cd3710::kConfigurationBlock));
  ASSERT_EQ(block.size(), 35u);
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> writes;
  for (const auto& write : bias.writes()) writes.emplace_back(write.reg, write.bytes);
  const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> expected = {
      {0x1C, block},        {0x50, {0x20}},       {0x50, {0x18}}, {0x50, {0xAD}}, {0x4A, {0x02}},
      {0x50, {0xBB}},       {0x43, {0xFF, 0xFF}}, {0x1F, {25}},   {0x28, {0xBF}},  // 6020 mV, once
      {0x25, {0x0F, 0x51}}, {0x28, {0xFF}},                                        // -23000 mV: 337
      {0x25, {0x0F, 0x51}}, {0x28, {0xFF}},                                        // and again
  };
  EXPECT_EQ(writes, expected);
  EXPECT_THAT(log(), HasSubstr("vpos 1 1\nvneg 1 1\n"));
  EXPECT_EQ(bias.vpos_millivolts(), 6000);
  EXPECT_EQ(bias.vneg_millivolts(), -22990);
}

// The whole image after its set-up: the kernel objects that its drivers took, by their Parts'
// counts (SPMI controller 3 and 3, bridge 2 and 6, the PMU, expander and bias drivers none), and
// that the pools still have some; reads that leave the heap alone; stacks that keep a quarter of
// what their tasks asked for.
TEST_F(BridgeEdges, TheSetUpImageHasKernelObjectsToSpareAndItsReadsAllocateNothing) {
  rig::camera::GpioExpander expander;
  pmu1.bus(1).Attach(0x75, expander);
  rig::Cd3710Chip bias{board};
  pmu2.bus(2).Attach(q6isp::wire::cd3710::kAddress, bias);
  pmu2.bus(2).Attach(kBenchDevice, chip10);
  Run(Job::kBudget);
  AwaitOver(Job::kBudget);
  const std::regex setUp(
      "set-up took ([0-9]+) resources ([0-9]+) semaphores, leaves ([0-9]+) "
      "resources ([0-9]+) semaphores\n");
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(log(), counts, setUp));
  EXPECT_EQ(std::stoul(counts[1]), 2 * 3 + 2 * 2u);
  EXPECT_EQ(std::stoul(counts[2]), 2 * 3 + 2 * 6u);
  EXPECT_GT(std::stoul(counts[3]), 0u);
  EXPECT_GT(std::stoul(counts[4]), 0u);
  RecordProperty("free_resources", counts[3].str());
  RecordProperty("free_semaphores", counts[4].str());
  for (const char* taker : {"controllers", "bridge"}) {
    std::smatch bytes;
    ASSERT_TRUE(std::regex_search(log(), bytes,
                                  std::regex(std::string(taker) + " took ([0-9]+) heap bytes\n")));
    RecordProperty(std::string(taker) + "_heap", bytes[1].str());
  }
  EXPECT_THAT(log(), HasSubstr("devices 0 1 1800.0 1 1\n"));
  EXPECT_THAT(log(), HasSubstr("heap operations: SPMI read 0: 0, bridge read 0: 0\n"));
  struct Asked {
    const char* name;
    size_t bytes;
  };
  for (const Asked asked :
       {Asked{"Spmi0", 2048}, {"Spmi1", 2048}, {"Smb5", 3072}, {"Smb10", 3072}}) {
    const char* name = asked.name;
    SCOPED_TRACE(name);
    const std::optional<task_stacks::Task> task = task_stacks::Find(log(), name);
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->priority, 20);
    EXPECT_EQ(task->asked, asked.bytes);
    if (emulated()) EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << task->used << " used";
    RecordProperty(std::string(name) + "_used", std::to_string(task->used));
  }
}

}  // namespace
