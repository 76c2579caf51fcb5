// The channel test image itself: it boots on both cores, its camera controller takes the host's
// commands, power-on makes the channel controller, and the harness answers.
#include <cstdio>
#include <optional>
#include <string>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using ChannelsImage = channels_test::ChannelsScenario;

TEST_F(ChannelsImage, BootsMakesTheChannelControllerAndAnswersOverTheHarness) {
  Boot();
  EXPECT_NE(debug.Find(channels_test::kTopControllerName), std::nullopt);
  EXPECT_NE(debug.Find(channels_test::kControllerName), std::nullopt);
  EXPECT_EQ(Step("chbuilt"), 1u);
  EXPECT_EQ(Step("nosuch"), drv_test::kNoSuchStep);
}

/// Power-on and every step run on the controller's task, as the product image's commands do.
TEST_F(ChannelsImage, Arm64OnlyTheControllersTaskKeepsAQuarterOfItsStackAfterTheBoot) {
  Boot();
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), channels_test::kTopControllerName);
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->asked, 14'336u);
  std::printf("ISP asked %zu, used %zu\n", task->asked, task->used);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
}

}  // namespace
