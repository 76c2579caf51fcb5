// A channel stop whose frame has nothing left to finish, on board 174 with channel 0 streaming:
// the front camera is started with no buffers lent, so each of its direct-memory frames goes to
// standby without a raw buffer. Its stop ends at the next frame start, while the sensor still
// streams; it once waited for that frame to be sent, each later frame re-armed the frame-done
// watchdog, and the capture filter stayed stopping until the controller powered the camera off.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

class HostileCameraStop : public rig::HostileCameraFixture {
 protected:
  /// The capture filter's line when its stop ran out of time (a pipeline filter's own reads
  /// "ChannelStop timed out!").
  static constexpr const char* kCaptureStopTimedOut = "]: Stop timed out!";
};

TEST_F(HostileCameraStop, AFrontCameraWithoutBuffersStopsAtItsNextFrame) {
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  ASSERT_TRUE(log().find("Raw output buffer unavailable") != std::string::npos);
  const size_t from = log().size();
  const auto asked = board.now();
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  // The capture filter's stop ends at a frame start, well within its own deadline of 1.5 s,
  // which it once ran out.
  EXPECT_LT(board.now() - asked, 1s);
  EXPECT_EQ(log().find(kCaptureStopTimedOut, from), std::string::npos) << log().substr(from);
  // The filter is idle again: a second start streams and stops the same way.
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_EQ(log().find(kCaptureStopTimedOut, from), std::string::npos) << log().substr(from);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
