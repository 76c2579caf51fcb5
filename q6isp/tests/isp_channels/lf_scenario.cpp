// Bring-up: the host's start sets up the channels that have a sensor on the current generation's
// channel controller, which built its configurator, resource manager, services, graph, neural
// client and back end at power-on; each channel gets its generation pools, and channel 0 the
// default duty cycles of every pipeline mode.
#include <cstdio>
#include <optional>
#include <string>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/tests/support/task_stacks.h"
#include "q6isp/wire/command.h"

namespace {

using BringUp = channels_test::ChannelsScenario;
using q6isp::wire::StartStopCommand;
using q6isp::wire::Status;

constexpr uint64_t kPoolsPerChannel = 31;
/// Mode 1 with channels 0 and 1: mode 0 lets board 174 choose channels 0 and 2.
constexpr uint32_t kStartWideAndTele = 0x031;
/// Stages 3 and 5 to 25, in every mode's table.
constexpr uint64_t kDutyCycleStages = 22;
/// The modes 0 to 6 of the default duty cycles.
constexpr uint64_t kModes = 7;

/// The image makes the interim channel controller until its factory is the generation's.
bool GenerationsController(rig::DebugClient& debug) {
  return debug.Find("MSCSysConfigurator") != std::nullopt;
}

TEST_F(BringUp, StartSetsUpTheChannelsWithSensorsOverTheGenerationsController) {
  Boot();
  if (!GenerationsController(debug))
    GTEST_SKIP() << "the image's channel controller is the interim one";
  for (const char* name :
       {"MSCSysConfigurator", "MSCResourceMgr", "MSCServices", "Flow", "OmbrelClient"}) {
    EXPECT_NE(debug.Find(name), std::nullopt) << name;
  }
  ASSERT_EQ(
      client.Call(q6isp::wire::CISP_CMD_START, StartStopCommand{.selection = kStartWideAndTele})
          .status,
      Status::kDone);
  for (int ch = 2; ch < 6; ++ch) {
    const std::string line = "ch[" + std::to_string(ch) + "] sensor not available";
    EXPECT_NE(log().find(line), std::string::npos) << line;
  }
  for (int ch = 0; ch < 2; ++ch) {
    const std::string line = "ch[" + std::to_string(ch) + "] sensor not available";
    EXPECT_EQ(log().find(line), std::string::npos) << line;
  }
  // The back end exists once the channels are set up.
  for (const char* name :
       {"MSCControllerGenProIODescrBP", "MSCBPVideoDummy", "MSCControllerGenProcInfo"}) {
    EXPECT_NE(debug.Find(name), std::nullopt) << name;
  }
  // Six shift pools a channel with the same names, told apart by the manager's index.
  for (uint64_t ch = 0; ch < 2; ++ch) {
    for (uint64_t slot = 12; slot <= 17; ++slot) {
      EXPECT_EQ(Step("lfpool", ch, slot), kPoolsPerChannel * ch + slot + 1) << ch << " " << slot;
    }
    for (uint64_t slot = 22; slot <= 25; ++slot) {
      EXPECT_EQ(Step("lfpool", ch, slot), kPoolsPerChannel * ch + slot + 1) << ch << " " << slot;
    }
  }
  // Channel 0's seven duty-cycle configurations; channel 1 adds none.
  for (uint64_t row = 0; row < kModes; ++row) {
    EXPECT_EQ(Step("lfdecim", row), kDutyCycleStages) << row;
    EXPECT_EQ(Step("lfstage", row, 3), 1u) << row;
  }
  EXPECT_EQ(Step("lfdecim", kModes), 0u);
}

/// The channels' set-up runs on the controller's task: its stack keeps a quarter free.
TEST_F(BringUp, Arm64OnlyTheControllersTaskKeepsAQuarterOfItsStackAfterTheSetUp) {
  Boot();
  if (!GenerationsController(debug))
    GTEST_SKIP() << "the image's channel controller is the interim one";
  ASSERT_EQ(
      client.Call(q6isp::wire::CISP_CMD_START, StartStopCommand{.selection = kStartWideAndTele})
          .status,
      Status::kDone);
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), channels_test::kTopControllerName);
  ASSERT_TRUE(task.has_value());
  std::printf("ISP asked %zu, used %zu after the set-up\n", task->asked, task->used);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
}

}  // namespace
