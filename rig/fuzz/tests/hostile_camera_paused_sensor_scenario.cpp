// The front camera's channel standby after the host paused its sensor's stream, on board 174 with
// channel 0 streaming. The controller's standby sets the classic capture filter's streaming mode
// off, and the filter answers that only in step with a frame: with the sensor paused none comes,
// and the standby once held the controller, and every later host command, for ever. The standby
// is answered within the bounded wait, so are the resume and the stop, and the image goes on.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraClient;

class HostileCameraPausedSensor : public rig::HostileCameraFixture {
 protected:
  /// The front sensor's stream paused (1) or resumed (0) at the host's command.
  Status PauseFront(uint8_t paused) {
    return stream.client()
        .Channel(CISP_CMD_CH_SENSOR_STREAM_STANDBY, CameraClient::ChannelWord(kFront),
                 sCIspCmdChValue<uint8_t>{.value = paused})
        .status;
  }

  /// Sends `id` with `value` to the front camera; the answer comes within `most` of board time.
  Status FrontWithin(uint16_t id, uint32_t value, rig::Duration most) {
    const rig::Time sent = board.now();
    const Status status = Front(id, value);
    EXPECT_LE(board.now() - sent, most);
    return status;
  }
};

TEST_F(HostileCameraPausedSensor, AStandbyOfTheFrontCameraWithItsSensorPausedIsAnswered) {
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  // The standby comes within the frame that the pause leaves unfinished: the filter holds it for
  // that frame's end, and its frame-done timeout leaves it waiting for the next frame start.
  ASSERT_EQ(PauseFront(1), Status::kDone);
  (void)FrontWithin(CISP_CMD_CH_STANDBY, 1, 1500ms);
  ExpectAnswering();
  // The channel resumed from standby and stopped: each mode set waits its bounded time at most.
  ASSERT_EQ(PauseFront(0), Status::kDone);
  board.RunFor(300ms);
  EXPECT_EQ(FrontWithin(CISP_CMD_CH_STANDBY, 0, 1500ms), Status::kDone);
  board.RunFor(100ms);
  EXPECT_EQ(FrontWithin(CISP_CMD_CH_STOP, 0, 1500ms), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
