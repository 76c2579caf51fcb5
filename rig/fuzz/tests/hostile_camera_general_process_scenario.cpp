// A general-process session that the host opened on the stopped channel 0 and left open, on
// board 174 with channel 0 streaming. The session's start starts algorithm control, the flows and
// the sink for the channel with the outputs that the host had switched on then, and a channel
// start under general processing leaves them running as they are. The host's driver ends its
// sessions before it streams the channel again; until then the flow asks each frame for an output
// buffer of the scaler that no one lends, and gives the frame back.
#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "q6isp/wire/general_process_commands.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using rig::CameraClient;

/// The first scaler's output as the host's record of the command gives it: the wide camera's frame
/// in configuration 8, in one plane (format 1) with the raw line's stride.
constexpr uint32_t kWidth = 2112, kHeight = 1512, kStride = 2 * kWidth, kOnePlaneFormat = 1;

class HostileCameraGeneralProcess : public rig::HostileCameraFixture {
 protected:
  /// Opens a session of `type` on channel 0; the reply names it.
  Status SessionStart(uint16_t type) {
    sCIspCmdChGeneralProcessStart start{};
    start.sessionType = type;
    return stream.client()
        .Channel(CISP_CMD_CH_GENERAL_PROCESS_START, CameraClient::ChannelWord(kWide), start)
        .status;
  }

  /// Gives the first scaler's output of channel 0 the wide camera's size and one plane, and
  /// switches it on.
  Status FirstScalerOn() {
    sCIspCmdChOutputConfigSet config{};
    config.width = kWidth;
    config.height = kHeight;
    config.format = kOnePlaneFormat;
    config.strides[0] = kStride;
    config.bufferHeight = kHeight;
    config.bufferWidth = kWidth;
    const Status configured =
        stream.client()
            .Channel(CISP_CMD_CH_OUTPUT_CONFIG_SET, CameraClient::ChannelWord(kWide), config)
            .status;
    if (configured != Status::kDone) return configured;
    sCIspCmdChOutputEnable on{};
    on.outputIndex = 0;
    on.enable = 1;
    return stream.client()
        .Channel(CISP_CMD_CH_OUTPUT_ENABLE, CameraClient::ChannelWord(kWide), on)
        .status;
  }
};

TEST_F(HostileCameraGeneralProcess, SessionsLeftOpenOnTheStoppedChannelAreEndedBeforeItStreams) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(FirstScalerOn(), Status::kDone);
  // Two sessions: the first starts general processing on the channel, the second finds it on.
  ASSERT_EQ(SessionStart(0), Status::kDone);
  ASSERT_EQ(SessionStart(1), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
