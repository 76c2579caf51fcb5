// A capture start that no stop ended, on board 174 with channel 0 streaming: raw reprocessing
// started twice on the stopped channel 0 starts its capture twice, and only one stop follows. The
// second start once registered the capture's interrupt routines again beside the first ones, which
// no stop gave back: every later frame start of channel 0 was counted twice ("RVsync not match!")
// and its stream lost its buffers until the next boot.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;

class HostileCameraCaptureStart : public rig::HostileCameraFixture {};

TEST_F(HostileCameraCaptureStart, RawReprocessingStartedTwiceLeavesChannel0ItsFrames) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  // The dual-stream machine has no raw start while reprocessing: the second is its to refuse, but
  // the capture filter's start runs all the same.
  (void)Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START);
  ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  EXPECT_EQ(log().find("RVsync not match!"), std::string::npos);
}

}  // namespace
