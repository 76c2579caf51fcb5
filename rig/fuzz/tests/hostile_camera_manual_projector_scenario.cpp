// The manual exposure with the projector on the front camera, whose classic capture filter runs
// it at a later frame edge, with a projector bracket between the two on the controller's task.
//
// The capture command carries the projector row by address, and the filter copies the row only
// when it runs the queued command. The channel controller built the row on its own stack, so the
// filter copied 72 bytes of a returned frame, by then the bracket handler's record; the row now
// lives with the channel.
#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/wire/bracketing.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

class HostileCameraManualProjector : public rig::HostileCameraFixture {};

TEST_F(HostileCameraManualProjector, TheQueuedExposureRunsAfterABracketOnTheControllersTask) {
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  // The manual exposure is refused while automatic exposure runs on the channel.
  ASSERT_EQ(Front(CISP_CMD_CH_AE_STOP), Status::kDone);
  sCIspCmdChAEIntegrationGainProjector manual{};
  manual.exposure = 10'000;
  manual.analogGain = 0x200;
  manual.ispGain = 0x100;
  manual.digitalGain = 0x100;
  manual.tag = 7;
  manual.projector.flags = 1u << 30;
  manual.projector.lutEntry = 2;
  for (uint32_t i = 0; i < 5; ++i) {
    manual.projector.pulses[i] = {.current = 100 + i, .delay = 10 * i, .width = 50 + i};
  }
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(stream.client()
                  .Channel(CISP_CMD_CH_AE_INTEGRATION_GAIN_PROJECTOR_SET,
                           rig::CameraClient::ChannelWord(kFront), manual)
                  .status,
              Status::kDone);
    // A projector bracket before the frame edge that runs the queued command: its handler's
    // record takes the stack the exposure's handler left.
    sCIspCmdChAEBracketingProjectorManual bracket{};
    bracket.frameCount = 1;
    ASSERT_EQ(stream.client()
                  .Channel(CISP_CMD_CH_AE_BRACKETING_PROJECTOR_MANUAL_SET,
                           rig::CameraClient::ChannelWord(kFront), bracket)
                  .status,
              Status::kDone);
    board.RunFor(100ms);
  }
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
