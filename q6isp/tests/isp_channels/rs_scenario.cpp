// The whole controller's reset from the host's side: the reset that a suspend runs resets all six
// channels' image flow, the frame history and the capture wrappers of every channel (channels 0, 1,
// 4 and 5 on the synchronised wrapper, 2 and 3 on the front one), judged from the stand-ins'
// record. Before the first start has set the channels up, and after a system stop has torn them
// down, there is nothing of the graph to reset: a capture channel reset then would run its device
// discovery ahead of its rails.
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/command.h"

namespace {

using namespace q6isp::wire;
using graph_test::doubles::Op;
using graph_test::doubles::Target;

constexpr uint64_t kChannels = 6;
/// The wrappers' record keeps each call under the wrapper's first channel.
constexpr uint64_t kSynchronisedWrapper = 0;
constexpr uint64_t kFrontWrapper = 2;

class ControllerReset : public channels_test::ChannelsScenario {
 protected:
  /// The host's suspend; the record is read once the image has resumed.
  void SuspendAndResume() {
    ASSERT_EQ(client.Call(CISP_CMD_SUSPEND).status, Status::kDone);
    camera.PowerOffWhenStopped();
    camera.Resume();
    host.AwaitLog("------- Resumed -------\n");
  }
  void ExpectEveryChannelsWrapperReset() {
    EXPECT_EQ(Calls(Target::kWrapper, Op::kChannelReset, kSynchronisedWrapper), 4u);
    EXPECT_EQ(Calls(Target::kWrapper, Op::kChannelReset, kFrontWrapper), 2u);
  }
};

// Before the first start the graph has no back end (no frame history, exposure or algorithm
// control yet): the reset reaches nothing of it, and the start runs after it.
TEST_F(ControllerReset, AResetBeforeTheFirstStartLeavesTheGraphToTheStart) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ClearCalls();
  ASSERT_EQ(client.Call(CISP_CMD_RESET).status, Status::kDone);
  EXPECT_EQ(Calls(Target::kWrapper, Op::kChannelReset), 0u);
  EXPECT_EQ(Calls(Target::kChronel, Op::kReset), 0u);
  const StartStopCommand start{.selection = channels_test::kStartWideAndTele};
  EXPECT_EQ(client.Call(CISP_CMD_START, start).status, Status::kDone) << log();
}

// Once started, the graph has its back end: a suspend resets each channel's frame history too.
TEST_F(ControllerReset, ASuspendResetsTheFrameHistoryAndWrappersOfEveryChannel) {
  ASSERT_NO_FATAL_FAILURE(BootAndStart({.selection = channels_test::kStartWideAndTele}));
  ClearCalls();
  ASSERT_NO_FATAL_FAILURE(SuspendAndResume());
  for (uint64_t ch = 0; ch < kChannels; ++ch) {
    EXPECT_EQ(Calls(Target::kChronel, Op::kReset, ch), 1u) << "channel " << ch;
  }
  ExpectEveryChannelsWrapperReset();
}

// After a system stop has deleted the back end, a suspend resets nothing of the graph and is
// answered.
TEST_F(ControllerReset, ASuspendAfterASystemStopResetsNothingOfTheGraph) {
  ASSERT_NO_FATAL_FAILURE(BootAndStart({.selection = channels_test::kStartWideAndTele}));
  ASSERT_EQ(client.Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  ClearCalls();
  ASSERT_NO_FATAL_FAILURE(SuspendAndResume());
  EXPECT_EQ(Calls(Target::kChronel, Op::kReset), 0u);
  EXPECT_EQ(Calls(Target::kWrapper, Op::kChannelReset), 0u);
}

}  // namespace
