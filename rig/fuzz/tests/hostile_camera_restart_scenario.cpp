// Channel 0 as a host's traffic may leave it before the main job sets it up again, on board 174:
// the system stopped, which tears every channel down with its pools; the exposure's frame-rate
// limit lowered to 6 frames a second, the metadata or raw pool given planes that the lent
// buffers do not fill, the sensor interface's output set to 8-bit samples, and a scaler's output
// set up and switched on with no buffer lent for it (the flow drops each frame that it cannot
// give an output buffer), each of which outlasts the channel's stop and its configuration's
// selection. The main job sets channel 0 up as a host does, and it streams the model again at
// the configuration's 60 frames a second.
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using rig::CameraClient;
using Kind = rig::FrameHost::Kind;

class HostileCameraRestart : public rig::HostileCameraFixture {
 protected:
  /// Channel 0's pool of `kind` given one plane of `size` bytes and `stride`.
  Status PoolGeometry(Kind kind, uint32_t size, uint32_t stride) {
    sCIspCmdChBufferPoolInfoSet geometry{};
    geometry.slot = static_cast<uint16_t>(kind);
    geometry.planes[0].size = size;
    geometry.planes[0].stride = stride;
    geometry.planeCount = 1;
    return stream.client()
        .Channel(CISP_CMD_CH_BUFFER_POOL_CONFIG_SET, CameraClient::ChannelWord(kWide), geometry)
        .status;
  }
  /// Channel 0's scaler output `index` given a size with `configure`, then switched on.
  Status ScalerOutput(uint16_t configure, uint32_t index) {
    const uint32_t wide = CameraClient::ChannelWord(kWide);
    sCIspCmdChOutputConfigSet size{};
    size.width = 1280;
    size.height = 720;
    size.strides[0] = 1280;
    size.strides[1] = 1280;
    size.bufferWidth = 1280;
    size.bufferHeight = 720;
    const Status configured = stream.client().Channel(configure, wide, size).status;
    if (configured != Status::kDone) return configured;
    sCIspCmdChOutputEnable output{};
    output.outputIndex = index;
    output.enable = 1;
    return stream.client().Channel(CISP_CMD_CH_OUTPUT_ENABLE, wide, output).status;
  }
};

TEST_F(HostileCameraRestart, WhatTheHostLeftIsSetUpAgainAtTheMainJob) {
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  const struct {
    const char* left;
    std::function<Status()> send;
  } cases[] = {
      {"the system stopped",
       [&] { return stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status; }},
      {"a frame-rate limit of 6 frames a second",
       [&] {
         return stream.client()
             .Channel(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, wide, sCIspCmdChValue32{.value = 6 << 8})
             .status;
       }},
      {"a metadata pool of 127-byte planes", [&] { return PoolGeometry(Kind::kMetadata, 127, 0); }},
      {"a raw pool of 64-byte lines", [&] { return PoolGeometry(Kind::kRaw, 64 * 1512, 64); }},
      {"the sensor interface's pixel format 0",
       [&] {
         return stream.client()
             .Channel(CISP_CMD_CH_SIF_PIXEL_FORMAT_SET, wide, sCIspCmdChSifPixelFormatSet{})
             .status;
       }},
      {"the first scaler's output set up and on, with no buffer lent for it",
       [&] { return ScalerOutput(CISP_CMD_CH_OUTPUT_CONFIG_SET, 0); }},
      {"the second scaler's output set up and on",
       [&] { return ScalerOutput(CISP_CMD_CH_OUTPUT_CONFIG_SCL1_SET, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    ASSERT_EQ(c.send(), Status::kDone);
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

// Raw reprocessing started on the front camera's configured channel after its sensor was powered
// on again: the start in the reprocessing mode sets the capture filter's streaming mode 5, in which
// its streaming start does nothing, and the sensor, none of whose timing was written since the
// power came, is left alone. The front's stop at boot (started with no buffers lent) must have
// ended for that: a filter still stopping refuses the mode, and the streaming start then starts
// the sensor in the last stream's mode.
TEST_F(HostileCameraRestart, RawReprocessingOfAFreshlyPoweredFrontCameraLeavesItsSensorAlone) {
  const uint32_t front = CameraClient::ChannelWord(rig::CameraStream::kFrontChannel);
  EXPECT_NE(stream.client().Channel(CISP_CMD_CH_SENSOR_POWER_ON, front).length, 0u);
  EXPECT_NE(stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_START, front).length, 0u);
  board.RunFor(std::chrono::milliseconds(300));
  EXPECT_NE(stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP, front).length, 0u);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
