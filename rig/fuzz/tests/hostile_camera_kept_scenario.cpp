// What the camera keeps once a host asked for it, on board 174 with channel 0 streaming: the depth
// engine's block, which the graph takes at the first depth output enable and keeps until a system
// stop tears the graph down, is no loss at the main job, however often the host enables it; and
// the frame rate that channel 0 last started at, which its capture line starts at again until a
// host asks for another, is set back by the main job (a start under a lower maximum once left
// channel 0 streaming at that rate after every restart).
#include <chrono>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "q6isp/wire/q8_channel_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraClient;
using rig::CameraStream;

class HostileCameraKept : public rig::HostileCameraFixture {};

TEST_F(HostileCameraKept, TheDepthEngineBlockIsTakenOnceAndKeptUntilTheSystemStops) {
  const uint32_t front = CameraClient::ChannelWord(CameraStream::kFrontChannel);
  // Enabled twice, on two channels: the graph takes its block at the first only.
  for (const uint32_t word : {front, CameraClient::ChannelWord(kWide)}) {
    sCIspCmdChPDEOutputEnable enable{};
    enable.preview = 1;
    ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_PDE_OUTPUT_ENABLE, word, enable).status,
              Status::kDone);
  }
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  // A system stop gives it back; the next enable takes it again.
  ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  ASSERT_EQ(stream.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  sCIspCmdChPDEOutputEnable enable{};
  enable.still = 1;
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_PDE_OUTPUT_ENABLE, front, enable).status,
            Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraKept, ChannelZeroStartsAtItsOwnRateAgainAfterAStartUnderALowerMaximum) {
  struct Case {
    const char* what;
    uint32_t maximum;  // Frames a second × 256.
  };
  const Case cases[] = {{"6 frames a second", 6 * 256}, {"30 frames a second", 30 * 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
    ASSERT_EQ(Wide(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, c.maximum), Status::kDone);
    ASSERT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
    board.RunFor(50ms);
    // The main job stops channel 0 and starts it again as a host does, then counts a second of
    // its frames: the model's 60.
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

}  // namespace
