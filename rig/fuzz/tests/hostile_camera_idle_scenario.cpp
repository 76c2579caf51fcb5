// The host's idle while the image waits for the back channel, on board 174 with the front camera
// streaming beside channel 0.
//
// A lost back-channel answer holds the image for about 500 s, which the host lets pass before its
// main job. The front camera's frames reach its statistics engine, and the board's model of that
// engine reads every sample of every frame: a front camera left streaming through such a wait
// made the board run fifteen thousand statistics frames, minutes of the rig's time, for a wait
// whose end comes from the back channel alone. The host holds both cameras' frames meanwhile.
#include <chrono>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

class HostileCameraIdle : public rig::HostileCameraFixture {
 protected:
  /// The front's statistics engine: the second of the two (channel 0 has the first).
  static constexpr unsigned kFrontPipe = 1;
};

TEST_F(HostileCameraIdle, BothCamerasAreHeldWhileTheHostWaitsAndStreamAfter) {
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(200ms);
  const unsigned streaming = camera.statistics().frames(kFrontPipe);
  ASSERT_GT(streaming, 0u);

  // Sixty of the front's frames would come in two seconds; one may be under way as the hold
  // begins.
  stream.Idle(2s);
  const unsigned held = camera.statistics().frames(kFrontPipe);
  EXPECT_LE(held - streaming, 1u);

  board.RunFor(200ms);
  EXPECT_GE(camera.statistics().frames(kFrontPipe) - held, 3u);
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
