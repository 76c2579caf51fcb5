// The graph test image itself: it boots on both cores, its controller takes the host's commands,
// the boot's rows build under the channel controller, and its harness answers.
#include <cstdio>
#include <optional>
#include <string>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using GraphImage = graph_test::GraphScenario;

TEST_F(GraphImage, BootsBuildsAndAnswersOverTheHarness) {
  Boot();
  EXPECT_NE(debug.Find("ISP"), std::nullopt);
  EXPECT_NE(debug.Find(graph_test::kControllerName), std::nullopt);
  EXPECT_EQ(log().find(graph_test::kNotBuilt), std::string::npos);
  EXPECT_EQ(Step("rgbuilt"), 1u);
  EXPECT_EQ(Step("nosuch"), drv_test::kNoSuchStep);
}

/// Everything that the boot's rows build runs on the controller's task, as in the product image.
TEST_F(GraphImage, Arm64OnlyTheControllersTaskKeepsAQuarterOfItsStackAfterTheBoot) {
  Boot();
  const std::optional<task_stacks::Task> task = task_stacks::Find(debug.Info("TaskPool"), "ISP");
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->asked, 14'336u);
  std::printf("ISP asked %zu, used %zu\n", task->asked, task->used);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
}

TEST_F(GraphImage, TheDoublesRecordsAreSetAndTheirCallsCountedOverTheHarness) {
  Boot();
  SetSensor(1, true, true);
  SetFrameSize(1, 1920, 1080);
  SetStream(1, 25, 75, {.option = 0x19, .frameKind = 2, .syncGroupSize = 2, .liveSemaphore = 1});
  SetFlow(1u << 0 | 1u << 2 | 1u << 7, false);
  EXPECT_EQ(Step("rgsensor", graph_test::doubles::kChannels, 1), graph_test::kBadArgument);
  EXPECT_EQ(Frames(1, graph_test::FrameCount::kPosted), 0u) << "the channel has not started";
  EXPECT_EQ(Frames(1, graph_test::FrameCount::kSemaphoreSignalled), 0u);
  using graph_test::doubles::Op;
  using graph_test::doubles::Target;
  EXPECT_EQ(Calls(Target::kCapture, Op::kCaptureStop), 0u);
  EXPECT_EQ(LastArgument(Target::kCapture, Op::kCaptureStop, 0, 0), graph_test::kNoCall);
  EXPECT_TRUE(DoublesBuffersBack());
  ClearCalls();
}

TEST_F(GraphImage, TheRegistersThatTheTunablesWriteKeepWhatIsWritten) {
  // In the I2C masters, the programmed-I/O DMA engines, the host interface and blocks that no model
  // answers.
  const struct {
    uint64_t address;
    uint32_t value;
  } kWords[] = {
      {0x2'2BAF'0038, 0x3A0},  {0x2'2BAF'1038, 0x3A0},       {0x2'2BAF'2038, 0x3A0},
      {0x2'2BAF'3038, 0x3A0},  {0x2'2BAC'4010, 0xFFF3},      {0x2'2BAC'4014, 0xFFF3},
      {0x2'2BAC'4018, 0xFFF3}, {0x2'2BAC'6010, 0xFFF3},      {0x2'2BAC'6014, 0xFFF3},
      {0x2'2BAC'6018, 0xFFF3}, {0x2'2BAE'5800, 0xFFFF'FFFF}, {0x2'2BAE'5804, 0x1FFF},
      {0x2'2BF0'0000, 0x1},    {0x2'2BF0'4000, 0x1},         {0x2'2BF0'8000, 0x3},
  };
  for (const auto& word : kWords) board.bus().Write32(word.address, word.value);
  for (const auto& word : kWords) {
    EXPECT_EQ(board.bus().Read32(word.address), word.value) << std::hex << word.address;
  }
}

}  // namespace
