// Bring-up: the host's start sets up the channels that have a sensor on the current generation's
// channel controller, which built its configurator, resource manager, services, graph, neural
// client and back end at power-on; each channel gets its generation pools, and channel 0 the
// default duty cycles of every pipeline mode.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/controller/target/Q4/dsc_machine.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/tests/support/task_stacks.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"

namespace {

using BringUp = channels_test::ChannelsScenario;
using q6isp::wire::StartStopCommand;
using q6isp::wire::Status;

constexpr uint64_t kPoolsPerChannel = 31;
/// Stages 3 and 5 to 25, in every mode's table.
constexpr uint64_t kDutyCycleStages = 22;
/// The modes 0 to 6 of the default duty cycles.
constexpr uint64_t kModes = 7;
/// The stage that the duty cycle's frame-rate step would re-time.
constexpr uint64_t kRateStage = 17;

/// Every object of the debug agent's tree named `name`, with what it says of itself.
std::vector<std::string> DescriptionsOf(rig::DebugClient& debug, const std::string& name) {
  std::vector<std::string> found;
  std::vector<uint32_t> pending{debug.Root().handle};
  while (!pending.empty()) {
    const uint32_t handle = pending.back();
    pending.pop_back();
    for (const rig::DebugClient::Object& child : debug.Children(handle)) {
      if (child.name == name) {
        found.push_back(debug.Text(rig::DebugClient::Command::kObjectInfo, child.handle));
      }
      if (child.child_count != 0) pending.push_back(child.handle);
    }
  }
  return found;
}

/// The pool manager's index that a dynamic pool's description gives; -1 without one.
long ManagerIndexOf(const std::string& description) {
  const size_t at = description.find(", id = ");
  return at == std::string::npos ? -1 : std::stol(description.substr(at + 7));
}

TEST_F(BringUp, StartSetsUpTheChannelsWithSensorsOverTheGenerationsController) {
  Boot();
  for (const char* name :
       {"MSCSysConfigurator", "MSCResourceMgr", "MSCServices", "Flow", "OmbrelClient"}) {
    EXPECT_NE(debug.Find(name), std::nullopt) << name;
  }
  ASSERT_EQ(client
                .Call(q6isp::wire::CISP_CMD_START,
                      StartStopCommand{.selection = channels_test::kStartWideAndTele})
                .status,
            Status::kDone);
  for (int ch = 2; ch < 6; ++ch) {
    const std::string line = "ch[" + std::to_string(ch) + "] sensor not available";
    EXPECT_TRUE(Logged(line)) << line;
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
  // The same six names on both channels in the object tree, at 31c + slot in the pool manager.
  for (uint64_t slot = 12; slot <= 17; ++slot) {
    const std::string name = "MSCPDEShifts" + std::to_string(slot);
    std::vector<long> indexes;
    for (const std::string& description : DescriptionsOf(debug, name)) {
      indexes.push_back(ManagerIndexOf(description));
    }
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<long>{static_cast<long>(slot),
                                          static_cast<long>(kPoolsPerChannel + slot)}))
        << name;
  }
  // Channel 0's seven duty-cycle configurations; channel 1 adds none. The preview rate is unset at
  // set-up, so no row's rate stage is re-timed: each keeps its table's run mask and period.
  constexpr uint64_t kRateStageOfRow[kModes][2] = {{1, 1}, {1, 4}, {1, 1}, {1, 2},
                                                   {1, 2}, {1, 1}, {1, 4}};
  for (uint64_t row = 0; row < kModes; ++row) {
    EXPECT_EQ(Step("lfdecim", row), kDutyCycleStages) << row;
    EXPECT_EQ(Step("lfstage", row, 3), 1u) << row;
    EXPECT_EQ(Step("lfrec", row, kRateStage),
              kRateStageOfRow[row][0] | kRateStageOfRow[row][1] << 32)
        << row;
  }
  EXPECT_EQ(Step("lfdecim", kModes), 0u);
}

// A channel's set-up binds its notification pipe to output 3 of its capture filter, where the
// filter posts its frame-done time-outs; a channel that is not set up has none.
TEST_F(BringUp, TheSetUpBindsEachChannelsNotificationPipeToItsCaptureFilter) {
  ASSERT_NO_FATAL_FAILURE(BootAndStart({.selection = channels_test::kStartWideAndTele}));
  EXPECT_EQ(Step("chnotif", 0), 1u);
  EXPECT_EQ(Step("chnotif", 1), 1u);
  EXPECT_EQ(Step("chnotif", 2), 0u);
}

/// Starts and stops of both roles go through the dual-stream machine once the host clears the
/// system configuration's first flag; while it is set, the start runs the DMA start directly and
/// the machine stays idle.
TEST_F(BringUp, StartsAndStopsRunTheDualStreamMachinesActionsWhenTheFirstFlagIsClear) {
  using graph_test::doubles::Op;
  using graph_test::doubles::Target;
  using q6isp::wire::sCIspCmdChValue;
  ASSERT_NO_FATAL_FAILURE(BootAndStart({.selection = channels_test::kStartWideAndTele}));
  const auto channel = [this](uint16_t id, uint32_t ch) {
    return Command(id, rig::CameraClient::ChannelWord(ch), sCIspCmdChValue<uint32_t>{}).status;
  };
  for (uint32_t ch = 0; ch < 2; ++ch) {
    ASSERT_EQ(channel(q6isp::wire::CISP_CMD_CH_CAMERA_CONFIG_SELECT, ch), Status::kDone) << ch;
  }
  // The flag as construction leaves it: no event reaches the machine.
  ASSERT_EQ(channel(q6isp::wire::CISP_CMD_CH_START, 0), Status::kDone);
  EXPECT_EQ(Step("lfdsc"), uint64_t{dsc::Idle});
  ASSERT_EQ(channel(q6isp::wire::CISP_CMD_CH_STOP, 0), Status::kDone);
  EXPECT_EQ(Step("lfdsc"), uint64_t{dsc::Idle});

  ASSERT_EQ(Step("lfsysflg", 0), 0u);
  // Both channels start in pipe mode 1, through the DMA start events.
  ASSERT_EQ(Step("lfpipe", 0), 1u);
  ASSERT_EQ(Step("lfpipe", 1), 1u);
  ASSERT_EQ(channel(q6isp::wire::CISP_CMD_CH_START, 0), Status::kDone);
  EXPECT_EQ(Step("lfdsc"), uint64_t{dsc::R0DMA});
  // The second role joins: the running role's capture switches to mode 1 (its only mode change,
  // as it is not configured again).
  ClearCalls();
  ASSERT_EQ(channel(q6isp::wire::CISP_CMD_CH_START, 1), Status::kDone);
  EXPECT_EQ(Step("lfdsc"), uint64_t{dsc::Dual});
  EXPECT_EQ(Calls(Target::kCapture, Op::kStreamingModeSet, 0), 1u);
  EXPECT_EQ(LastArgument(Target::kCapture, Op::kStreamingModeSet, 0, 1), 1u);
  // Role 1 stops; role 0 starts by DMA, so its capture keeps its mode.
  ClearCalls();
  ASSERT_EQ(channel(q6isp::wire::CISP_CMD_CH_STOP, 1), Status::kDone);
  EXPECT_EQ(Step("lfdsc"), uint64_t{dsc::R0});
  EXPECT_EQ(Calls(Target::kCapture, Op::kStreamingModeSet), 0u);
  ASSERT_EQ(channel(q6isp::wire::CISP_CMD_CH_STOP, 0), Status::kDone);
  EXPECT_EQ(Step("lfdsc"), uint64_t{dsc::Idle});
  ASSERT_EQ(Step("lfsysflg", 1), 0u);
}

/// The channels' set-up runs on the controller's task: its stack keeps a quarter free.
TEST_F(BringUp, Arm64OnlyTheControllersTaskKeepsAQuarterOfItsStackAfterTheSetUp) {
  ASSERT_NO_FATAL_FAILURE(BootAndStart({.selection = channels_test::kStartWideAndTele}));
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), channels_test::kTopControllerName);
  ASSERT_TRUE(task.has_value());
  std::printf("ISP asked %zu, used %zu after the set-up\n", task->asked, task->used);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
}

}  // namespace
