// A replay from host memory asked for on streaming channel 0, on board 174. The capture filter
// feeds the replayed raw frame through the front end's SIF DMA input at once, as a sensor's frame,
// and the input's data source reads it from memory and reports done. The host's books take both
// buffers back once, and the main job then streams the model's frames again. Asked for on the
// stopped channel, the replay begins with its start instead, and its stop must end at once.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/named_memory.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::BufferLender;
using rig::CameraClient;

/// The replay's metadata conversion logs this once a replayed frame.
constexpr std::string_view kFrameReplayed =
    "Metadata version not matching, input(0), current(2563).";

class HostileCameraInputDma : public rig::HostileCameraFixture {
 protected:
  /// A replay of `frames` frames from host memory, answered done.
  void SendReplayFromHostMemory(uint32_t frames = 1) {
    EXPECT_EQ(ReplayFromHostMemory(frames), Status::kDone);
  }
};

TEST_F(HostileCameraInputDma, AReplayFromHostMemoryOnTheStreamingChannelIsReadThroughItsInput) {
  SendReplayFromHostMemory();
  ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
  EXPECT_NE(log().find("Metadata version not matching, input(0), current(2563)."),
            std::string::npos);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A replay asked for on the stopped channel begins with its start, which puts the camera's devices
// on the dummy bus: the replayed frame is the only one the channel sees. Its stop then has no
// sensor frame to end it, and the replay's own stop must: the controller gives up after 1.5 s.
TEST_F(HostileCameraInputDma, TheStopAfterAReplayThatRanItsFramesFromTheStartEndsAtOnce) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  SendReplayFromHostMemory();
  EXPECT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
  EXPECT_NE(log().find("Metadata version not matching, input(0), current(2563)."),
            std::string::npos);
  const rig::Time sent = board.now();
  EXPECT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_LT(board.now() - sent, 100ms);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A replay of two frames from host memory runs its first frame only (a replay that does not wrap
// goes on to no next frame) until the channel stops. The stop gives the host's buffers back, so the
// next start streams from the sensor instead of replaying from them.
TEST_F(HostileCameraInputDma, TheStartAfterTheStopOfAReplayWithFramesLeftReplaysNothing) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  SendReplayFromHostMemory(2);
  EXPECT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
  const size_t replayed = log().find(kFrameReplayed);
  ASSERT_NE(replayed, std::string::npos);
  const rig::Time sent = board.now();
  EXPECT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_LT(board.now() - sent, 100ms);
  EXPECT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
  EXPECT_EQ(log().find(kFrameReplayed, replayed + 1), std::string::npos);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
