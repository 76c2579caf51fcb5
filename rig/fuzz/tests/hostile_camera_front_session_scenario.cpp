// System stops and starts, each after a general-process session opened on the front camera, on
// board 174. A session on the stopped front camera starts algorithm control and the flows for it,
// and algorithm control takes one of the engine's shared request indices for them; a system stop
// ends no session on the front camera and deletes the graph with it. The index goes back with
// the filter: were it lost, after as many stops as the engine has indices channel 0's flows would
// find none at the next start, and every frame would wait in the video flow for DMA managers
// that its set-up never took.
#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "q6isp/wire/general_process_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using rig::CameraClient;

/// More stops than the engine has shared request indices (23 on this board).
constexpr int kStops = 30;

class HostileCameraFrontSession : public rig::HostileCameraFixture {};

TEST_F(HostileCameraFrontSession, SessionsLeftOpenOnTheFrontCameraAcrossSystemStopsCostNoIndex) {
  const StartStopCommand all{};
  for (int stop = 0; stop < kStops; ++stop) {
    SCOPED_TRACE(stop);
    ASSERT_EQ(stream.client()
                  .Channel(CISP_CMD_CH_GENERAL_PROCESS_START, CameraClient::ChannelWord(kFront),
                           sCIspCmdChGeneralProcessStart{})
                  .status,
              Status::kDone);
    ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, all).status, Status::kDone);
    ASSERT_EQ(stream.client().Call(CISP_CMD_START, all).status, Status::kDone);
  }
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
