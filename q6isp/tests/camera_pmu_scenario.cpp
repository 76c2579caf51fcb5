// Board 172's SPMI controllers against the SPMI master models: mapping and reset as the registers
// show them, the request words and chunking of reads and writes, a late answer after a time-out,
// a slave that does not acknowledge, and the slaves' interrupt lines. The request words expected
// here are worked out from the command set by hand.
#include <string>

#include "q6isp/drivers/SPMI/wire/spmi.h"
#include "q6isp/tests/camera_pmu_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using namespace pmu_test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
namespace spmi = q6isp::wire::spmi;

constexpr uint32_t kBoard = 172;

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
  for (const char* line : {"register 3: 0\n", "register 4: 1\n", "register again: 0\n",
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

}  // namespace
