// The ISP engine's register shadow and PIO engines as the board's models see them: what the
// engines are set up with, the default shadow's tuning, the shadows' table and sharing rules,
// loads into bank 1 and the submission rule that keeps the engine's queue from overflowing. The
// expected words are worked out by hand from the register map and the engine's formats.
#include <regex>
#include <string>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/tests/isp_engine_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace engine_test;
using testing::HasSubstr;
using testing::Not;

class IspEngine : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  const std::string& log() { return host.log().text(); }
  uint32_t Bank(unsigned bank, uint32_t offset) { return camera.banks().bank(bank).Peek32(offset); }
  /// Every check line of the log passed, and there was at least one.
  void ExpectChecksPass() {
    EXPECT_THAT(log(), HasSubstr(": ok\n"));
    EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

TEST_F(IspEngine, UpWithBothEnginesSetAndTheDefaultShadowTuned) {
  Run(Job::kEngineUp);
  for (unsigned engine = 0; engine < 2; ++engine) {
    rig::camera::PioDma& pio = camera.pio(engine);
    EXPECT_EQ(pio.Peek(0x08), 63u);
    EXPECT_EQ(pio.Peek(0x24), 0x22B80000u);
    EXPECT_EQ(pio.Peek(0x28), 0x22B90000u);
    EXPECT_EQ(pio.Peek(0x2C), 0x22BA0000u);
    EXPECT_EQ(pio.Peek(0x30), 0x22B40000u);
    for (uint32_t offset = 0x34; offset <= 0x40; offset += 4) EXPECT_EQ(pio.Peek(offset), 0u);
  }
  // Reset value 0 at 0x8, tuned by (0x8, 0xFF01, 0x1).
  EXPECT_EQ(Bank(0, 0x8), 0u);
  EXPECT_THAT(log(), HasSubstr("default 0x8 = 0x1\n"));
  for (const char* name :
       {"myPIODMA", "myPIODMA2", "IspQ8UUId", "DefaultQ8HWBank0", "DefaultQ8HWBank1",
        "DefaultQ8HWRegValue", "IspQ8TablePool_000", "IspQ8TablePool_143", "IspQ8RegPool"}) {
    EXPECT_THAT(log(), HasSubstr(std::string("object ") + name + " yes\n"));
  }
  EXPECT_THAT(log(), HasSubstr("saved STS0 STS1\n"));
  // 32 register buffers of 0x98000 bytes (one more than n), 144 table pools of 32 items; three
  // shadows hold a register buffer each.
  std::smatch match;
  ASSERT_TRUE(std::regex_search(log(), match, std::regex("register pool (\\d+)")));
  EXPECT_GE(std::stoull(match[1]), 32ull * 0x98000);
  EXPECT_THAT(log(), HasSubstr("table items 4608 register buffers 32 free 29\n"));
  ExpectChecksPass();
}

TEST_F(IspEngine, ShadowTablesSelectComponentsWrapAndUnshare) {
  Run(Job::kShadow);
  ExpectChecksPass();
}

TEST_F(IspEngine, SectionsLoadIntoBankOneByVersion) {
  Run(Job::kTransfers);
  ExpectChecksPass();
  // The marker reached bank 1 only, and the table's port saw its last entry.
  EXPECT_EQ(Bank(1, kMarkerOffset), kMarker);
  EXPECT_EQ(Bank(0, kMarkerOffset), 0u);
  EXPECT_EQ(Bank(1, 0x74FFC), 0x7FFu) << "after power-off the table is loaded again";
}

TEST_F(IspEngine, TheSubmissionAtTwoFreeSlotsIsWaitedForByTheNext) {
  Run(Job::kSubmission);
  // Six quick submissions fill the queue; the seventh finds two slots and is marked; the
  // eighth starts its own command, then waits for the seventh to complete.
  EXPECT_THAT(log(), HasSubstr("submission 6: free before 2 result 0 completions 0\n"));
  EXPECT_THAT(log(), HasSubstr("submission 7: free before 1 result 0 completions 1\n"));
  for (unsigned i = 0; i < kSubmissions; ++i)
    EXPECT_EQ(Bank(1, kSubmissionOffset + 4 * i), 0x100 + i) << i;
  ExpectChecksPass();
}

TEST_F(IspEngine, TheBackEndDomainPowersDownOnlyWhenNothingIsReserved) {
  Run(Job::kHardwareState);
  ExpectChecksPass();
}

}  // namespace
