// A loop-back replay from host memory asked for on streaming channel 0, on board 174. A loop-back
// replay never finishes by itself: its request is answered when it is taken, not at a last frame
// that never comes, or the controller's task and every later host command wait for good. While it
// runs the sensor interface takes the replay input, not the sensor; the capture stop ends it and
// hands the interface back to the sensor, whose frames the main job then sees.

#include <gtest/gtest.h>

#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/named_memory.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraClient;

/// Sensor interface 0's input word (destination 535): 0 takes its own link.
constexpr uint32_t kSif0Input = q6isp::wire::config_block::kInputWords[0].offset;

class HostileCameraLoopbackReplay : public rig::HostileCameraFixture {
 protected:
  /// A loop-back replay of one frame from host memory; answers the command's status.
  Status SendLoopbackReplay() { return ReplayFromHostMemory(1, 1); }
};

// Asked for on the stopped channel, the replay is answered at once and begins with the start.
TEST_F(HostileCameraLoopbackReplay, ItsStopGivesTheSensorInterfaceBackToTheSensor) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_EQ(SendLoopbackReplay(), Status::kDone);
  EXPECT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
  EXPECT_NE(log().find("Metadata version not matching, input(0), current(2563)."),
            std::string::npos);
  EXPECT_NE(camera.configuration().Peek32(kSif0Input), 0u) << "replaying: the replay input";
  EXPECT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_EQ(camera.configuration().Peek32(kSif0Input), 0u) << "stopped: the sensor's link";
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
