// Raw reprocessing on board 174 as a host may drive it, with commands that find the capture filter
// started for reprocessed frames.
// - Channel 0: the channel reset that selects its configuration again once switched the core
//   filter to the on-the-fly mode, and its next stop then waited for a sensor frame that a
//   reprocessing start never brings: the stop timed out, the filter kept the frame's metadata
//   buffers, and the system stop's tear-down waited for them for ever.
// - The front camera: a second start of raw reprocessing once left the classic filter a capture
//   start to run after its stop, which restarted it behind the host's back, so that the host's
//   own channel start was refused by the started machine and its streaming start waited for ever,
//   and with it every later command.
#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

using HostileCameraReprocess = rig::HostileCameraFixture;

TEST_F(HostileCameraReprocess, AResetDuringRawReprocessingLeavesTheStopToEndAtOnce) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  (void)Wide(CISP_CMD_CH_RESET);
  ExpectAnswering();
  // The end of raw reprocessing stops the capture filter. No reprocessed frame is in work, so
  // its stop has no frame to wait for, where the controller gives up after 1.5 s.
  const rig::Time sent = board.now();
  EXPECT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP), Status::kDone);
  EXPECT_LT(board.now() - sent, 100ms);
  ExpectAnswering();
  // The main job stops and starts the system and streams channel 0 again.
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraReprocess, TheFrontCameraStartsAfterRawReprocessingThatWasStartedTwice) {
  ASSERT_EQ(Front(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  ASSERT_EQ(Front(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  ASSERT_EQ(Front(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP), Status::kDone);
  EXPECT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  ExpectAnswering();
  EXPECT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
