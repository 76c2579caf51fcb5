// Channel 0 as a host's traffic may leave it before the main job sets it up again, on board 174:
// the system stopped, which tears every channel down with its pools; the exposure's frame-rate
// limit lowered to 6 frames a second, which outlasts the channel's stop and its configuration's
// selection. The main job sets channel 0 up as a host does, and it streams the model again at
// the configuration's 60 frames a second.
#include <functional>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using rig::CameraClient;

class HostileCameraRestart : public rig::HostileCameraFixture {};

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    ASSERT_EQ(c.send(), Status::kDone);
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

}  // namespace
