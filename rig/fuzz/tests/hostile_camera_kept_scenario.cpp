// What the camera keeps once a host asked for it, on board 174 with channel 0 streaming: the depth
// engine's block, which the graph takes at the first depth output enable and keeps until a system
// stop tears the graph down, is no loss at the main job, however often the host enables it.
#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "q6isp/wire/q8_channel_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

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

}  // namespace
