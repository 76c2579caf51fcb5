// Channel 0 as a host's traffic may leave it before the main job sets it up again, on board 174:
// the system stopped, which tears every channel down. The main job then sets channel 0 up as a
// host does, and it streams the model again.
#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;

class HostileCameraRestart : public rig::HostileCameraFixture {};

TEST_F(HostileCameraRestart, ASystemStoppedByTheHostStreamsAgainAtTheMainJob) {
  ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
