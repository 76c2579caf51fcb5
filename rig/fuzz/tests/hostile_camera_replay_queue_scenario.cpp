// A second replay asked for while the first still waits, on board 174. The replay machine keeps
// one request behind the one it runs; a host waits for the answer to each. A queued request
// that waited for a frame that would never come held the controller, and every host command
// behind it, the one that ends the wait included.
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using rig::CameraClient;

class HostileCameraReplayQueue : public rig::HostileCameraFixture {
 protected:
  /// A replay of one frame from files that the host does not have; its answer and how long it
  /// took in board time.
  std::pair<Status, rig::Duration> ReplayAbsent() {
    sCIspCmdChReplay replay{};
    constexpr char kName[] = "replay/absent";
    std::memcpy(replay.fileName, kName, sizeof kName);
    replay.fileArgument = 1;
    const rig::Time sent = board.now();
    const Status status = stream.client()
                              .Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), replay)
                              .status;
    return {status, board.now() - sent};
  }
};

TEST_F(HostileCameraReplayQueue, ASecondReplayDuringRawReprocessingIsAnsweredAndItsStopEndsAtOnce) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  // The first waits for a channel start; the second waits behind it. No sensor frame comes while
  // raw frames are reprocessed, so neither is answered by one.
  for (int request = 0; request < 2; ++request) {
    const auto [status, took] = ReplayAbsent();
    EXPECT_EQ(status, Status::kDone) << "request " << request;
    EXPECT_LT(took, 100ms) << "request " << request;
  }
  board.RunFor(100ms);
  ExpectAnswering();
  const rig::Time sent = board.now();
  EXPECT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP), Status::kDone);
  EXPECT_LT(board.now() - sent, 100ms);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
