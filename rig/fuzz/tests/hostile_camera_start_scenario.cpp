// A channel start that the capture filter cannot carry out, on board 174 with channel 0
// streaming: the front camera, whose sensor a host's install took away, is started; its filter's
// start goes back through the stop path to idle and the start is answered, where the stop path
// once waited for a capture preparation that never ran and held the controller's task for ever.
#include <gtest/gtest.h>

#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

class HostileCameraStart : public rig::HostileCameraFixture {};

TEST_F(HostileCameraStart, ACameraStartedWithoutItsSensorIsAnswered) {
  // The front camera streams and stops; an install of a sensor id that no sensor of the table
  // answers then deletes its sensor.
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(200ms);
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  board.RunFor(200ms);
  ASSERT_EQ(Front(CISP_CMD_CH_SENSOR_INSTALL, 1), Status::kDone);
  // The start is answered within the client's deadline, and the image goes on answering.
  (void)Front(CISP_CMD_CH_START);
  ExpectAnswering();
  (void)Front(CISP_CMD_CH_STOP);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
