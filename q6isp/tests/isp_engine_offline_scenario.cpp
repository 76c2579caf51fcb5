// The offline operations, the engine agents and the debug data-file utility as the board's models
// and the host see them: the packets that each pass writes into a bank, the files that the host
// serves and stores, and the replay of a captured resize and key-point operation. The expected
// words are worked out by hand from the passes' register layouts and from the scenes' closed
// forms.
#include <string>

#include "q6isp/tests/isp_engine_jobs.h"
#include "q6isp/tests/isp_engine_offline_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace offline_test;
using testing::HasSubstr;
using testing::Not;

class OfflineOperations : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().boot_arguments.at(engine_test::kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  const std::string& log() { return host.log().text(); }
  uint32_t Bank(unsigned bank, uint32_t offset) { return camera.banks().bank(bank).Peek32(offset); }
  void ExpectChecksPass() {
    EXPECT_THAT(log(), HasSubstr(": ok\n"));
    EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

TEST_F(OfflineOperations, EachPassWritesItsBlockAndTheLaterPacketsWin) {
  Run(Job::kPackets);
  ExpectChecksPass();
  // Resize and key point, three packets into bank 1: the image, the control word at 0x8002C and
  // the 65-entry table from 0x80030, which covers the image's words up to 0x80130.
  EXPECT_EQ(Bank(1, 0x80000), 0x01E00280u);
  EXPECT_EQ(Bank(1, 0x80004), 1u);
  EXPECT_EQ(Bank(1, 0x80028), 0x01E00280u);
  EXPECT_EQ(Bank(1, 0x8002C), 0u);
  EXPECT_EQ(Bank(1, 0x80030), 0x80u);
  EXPECT_EQ(Bank(1, 0x80034), 0x81u) << "the table's second entry, not the key thresholds";
  EXPECT_EQ(Bank(1, 0x80130), 0x80u + 64);
  // With mode A bit 9 only the image goes, into bank 0: its own words stay.
  EXPECT_EQ(Bank(0, 0x80000), 0x01E00280u);
  EXPECT_EQ(Bank(0, 0x80020), 1u << 14) << "mode A bit 9 lands in bit 14";
  EXPECT_EQ(Bank(0, 0x80034), 0x123u);
  EXPECT_EQ(Bank(0, 0x8012C), 1u);
  EXPECT_EQ(Bank(0, 0x80130), 0x01E00280u);
  // Cross-correlation into bank 0: in fixed mode the words from 0x88034 stay 0; each table goes
  // word by word into one register, so its last word stays.
  EXPECT_EQ(Bank(0, 0x88000), 0x7FFFDFFFu);
  EXPECT_EQ(Bank(0, 0x88024), 1u);
  EXPECT_EQ(Bank(0, 0x88030), 1u);
  EXPECT_EQ(Bank(0, 0x905A8), 3u);
  EXPECT_EQ(Bank(0, 0x905B0), 0x13u);
  EXPECT_EQ(Bank(0, 0x905B4), 0u);
  EXPECT_EQ(Bank(0, 0x905E8), 0x40000002u) << "the control image goes unchanged";
  EXPECT_EQ(Bank(0, 0x905F0), 0x22u);
  // Vision pipes into bank 1, pipe 1 only: the PDP table's control word 0, its last word in
  // 0x7C04C, the output size and the multi-scale words of pipe 1's record.
  EXPECT_EQ(Bank(1, 0x7C000), (1080u << 16) | 1920u);
  EXPECT_EQ(Bank(1, 0x7C048), 0u);
  EXPECT_EQ(Bank(1, 0x7C04C), 0xA3u);
  EXPECT_EQ(Bank(1, 0x7C128) & 1u, 1u);
  EXPECT_EQ(Bank(1, 0x7C3EC), (240u << 16) | 320u);
  EXPECT_EQ(Bank(1, 0x7C1C8), 0x123456u);
  EXPECT_EQ(Bank(1, 0x7C41C), 0x77u);
  EXPECT_EQ(Bank(1, 0x78000), 0u) << "pipe 0 is never programmed";
  // The second computer-vision pipe lies 0xC490 above the first.
  EXPECT_EQ(Bank(0, 0x38490), 5u << 4);
  EXPECT_EQ(Bank(0, 0x38494), (50u << 16) | 100u);
  EXPECT_EQ(Bank(0, 0x384EC), 1u) << "0x2C05C: the inverse of the record's bit";
  EXPECT_EQ(Bank(0, 0x2C004), 0u);
}

}  // namespace
