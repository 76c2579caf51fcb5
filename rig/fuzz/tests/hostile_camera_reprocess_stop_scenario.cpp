// Raw reprocessing that a system stop outlasts, on board 174. The host starts raw reprocessing on
// the stopped channel 0 and stops the system: the channel is idle, where the end of reprocessing
// is refused, yet its reprocessing mode stands, and after the next system start the channel start
// is refused while it does. The main job ends it once the channel is configured again, as the host
// that started it would, and channel 0 streams again.
#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;

using HostileCameraReprocessStop = rig::HostileCameraFixture;

TEST_F(HostileCameraReprocessStop, RawReprocessingLeftAcrossASystemStopIsEndedBeforeTheStart) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  EXPECT_NE(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP), Status::kDone);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
