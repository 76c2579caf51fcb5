// The logical DMAs as the ISP model's banks receive them, the DMA check before a go, and the
// hardware resource service. The register words are worked out by hand from the register map
// (a DMA's block by its offset and kind) and the field layouts of the DMA registers.
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "q6isp/tests/isp_engine_jobs.h"
#include "q6isp/tests/support/task_stacks.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace engine_test;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

/// The debug boot argument whose bit 0x20 switches the DMA check on.
constexpr unsigned kDebugArgument = 16;
constexpr uint32_t kDmaCheckOn = 0x20;

class IspEngineDma : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  const std::string& log() { return host.log().text(); }
  std::vector<uint32_t> Words(unsigned bank, uint32_t offset, unsigned count) {
    std::vector<uint32_t> words;
    for (unsigned k = 0; k < count; ++k)
      words.push_back(camera.banks().bank(bank).Peek32(offset + 4 * k));
    return words;
  }
  void ExpectChecksPass() {
    EXPECT_THAT(log(), HasSubstr(": ok\n"));
    EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

// Read 2-D DMA 133 at 0x940FC: control (enable, mode 2), two default words, format
// (2 | 4 << 8 | pack << 16 | flag A << 18), the address without its low 6 bits, the stride, the
// offsets (16, 8), the size (1920 x 1080), the transfer control (0xABCD | 3 << 16 | 1 << 20).
const uint32_t kRead133[] = {0x9, 0, 0, 0x50402, 0x12345640, 0xF00, 0x80010, 0x04380780, 0x13ABCD};
// Write 2-D DMA 138 at 0x91744, compressed: flags 3, format 2, address, stride word 0, size
// 100 x 8, transfer control, window (2, 3) to (50, 6); then its compression block at + 52: tile
// mode 1 gives a header pitch of 128, a 256-byte header and an 896-byte body behind it.
const uint32_t kWrite138[] = {1, 0,          0,        3, 2,       0x20000000, 0,
                              0, 0x00080064, 0x100000, 0, 0x30002, 0x60032};
const uint32_t kCompression138[] = {1, 0x80, 0x20000100, 0x20000480, 0x20000100, 0, 0, 0, 0, 0};

TEST_F(IspEngineDma, SectionsConvertIntoTheBankAsTheirLayoutsSay) {
  Run(Job::kLogicalDma);
  ExpectChecksPass();
  EXPECT_THAT(Words(1, 0x940FC, 9), ElementsAreArray(kRead133));
  EXPECT_EQ(Words(1, 0x916B4, 1)[0], 0x8u) << "a disabled DMA: its control alone, with its mode";
  EXPECT_THAT(Words(1, 0x91744, 13), ElementsAreArray(kWrite138));
  EXPECT_THAT(Words(1, 0x91778, 10), ElementsAreArray(kCompression138));
}

TEST_F(IspEngineDma, LinearCompanderWordsParametersOnceAndPingPong) {
  Run(Job::kLogicalDma);
  // DMA 91 at 0x94B2C, length 0x1000 in 2-byte units; its second pre word at + 28 (value 0x7F in
  // byte 1, enable clear); the control words at 0x94B50: enable and mode 5, 0x12345 << 6,
  // 0x1ABC. The second run's ping-pong sets bit 4 again.
  const uint32_t linear[] = {1, 0, 0, 0, 0x30000040, 0x800, 0};
  EXPECT_THAT(Words(1, 0x94B2C, 7), ElementsAreArray(linear));
  EXPECT_EQ(Words(1, 0x94B48, 1)[0], 0x7F00u);
  const uint32_t control[] = {0x15, 0x48D140, 0x1ABC};
  EXPECT_THAT(Words(1, 0x94B50, 3), ElementsAreArray(control));
  // Parameters at + 60 from the control words, each << 6; the first was overwritten between the
  // runs and the second run did not send them again.
  const uint32_t parameters[] = {0xDEAD, 0x80, 0xC0, 0x100, 0};
  EXPECT_THAT(Words(1, 0x94B8C, 5), ElementsAreArray(parameters));
  EXPECT_THAT(log(), HasSubstr("compander applied twice\n"));
}

TEST_F(IspEngineDma, FrameCompandersCarryTheirStreamsCacheIds) {
  Run(Job::kLogicalDma);
  ExpectChecksPass();
  // 199 is stream 1 (rotating id 5 on the fifth request), 202 stream 2 (its first id, 7): the id
  // in bits 8-15 of the enabled control word.
  EXPECT_EQ(Words(1, 0x9521C, 1)[0], 0x501u);
  EXPECT_EQ(Words(1, 0x95268, 1)[0], 0x701u);
  const uint32_t frame[] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_THAT(Words(1, 0x95250, 4), ElementsAreArray(frame));
  std::smatch match;
  ASSERT_TRUE(std::regex_search(log(), match, std::regex("manager heap (\\d+) bytes")));
  // 19,776 pairs of 8 bytes and 309 DMAs: about 220 KB.
  EXPECT_GT(std::stoul(match[1]), 19'776u * 8);
  EXPECT_LT(std::stoul(match[1]), 300'000u);
}

TEST_F(IspEngineDma, PioModeKeepsDmaBlocksBeyondPacketReachInThePairs) {
  Run(Job::kLogicalDmaPio);
  ExpectChecksPass();
  EXPECT_THAT(Words(0, kPioLowGroup, 3),
              ElementsAreArray({0x5A5A'0001u, 0x5A5A'0002u, 0x5A5A'0003u}));
  // A write packet's offset field would have put 133's words at 0x140FC instead.
  EXPECT_THAT(Words(0, 0x940FC, 9), ElementsAreArray(kRead133));
  EXPECT_THAT(log(), HasSubstr("Here we setup the PatchDma for id 238\n"));
}

TEST_F(IspEngineDma, SanityCheckFindsRangesOutsideWiredMemory) {
  host.settings().boot_arguments.at(kDebugArgument) = kDmaCheckOn;
  std::vector<uint32_t> gos;
  camera.banks().configuration().OnGo(28, [&](const auto& go) { gos.push_back(go.primary); });
  Run(Job::kDmaSanityCheck);
  ExpectChecksPass();
  for (const char* line : {"sanity inside 1\n", "sanity beyond 0\n", "sanity output 0\n",
                           "sanity window 1\n", "sanity linear 1\n", "sanity linear beyond 0\n",
                           "sanity compressed 1\n", "sanity header beyond 0\n"}) {
    EXPECT_THAT(log(), HasSubstr(line));
  }
  EXPECT_EQ(gos.size(), 1u) << "a failing check does not hold the go back";
}

TEST_F(IspEngineDma, SanityCheckIsOffWithoutTheBootArgument) {
  camera.banks().configuration().OnGo(28, [](const auto&) {});
  Run(Job::kDmaSanityCheck);
  for (const char* line : {"sanity inside 1\n", "sanity beyond 1\n", "sanity header beyond 1\n"})
    EXPECT_THAT(log(), HasSubstr(line));
}

TEST_F(IspEngineDma, ResourceServiceReservesDeliversAndPowers) {
  Run(Job::kResourceService);
  ExpectChecksPass();
  EXPECT_THAT(log(), HasSubstr("resource service over\n"));
  const std::optional<task_stacks::Task> task = task_stacks::Find(log(), "CIspHWQ8");
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->asked, 4096u);
  if (emulated()) EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << task->used << " used";
  RecordProperty("resource_service_stack_used", std::to_string(task->used));
}

TEST_F(IspEngineDma, BlockDriverBaseDefaultsAndPackets) {
  Run(Job::kBlockDriverBase);
  ExpectChecksPass();
}

}  // namespace
