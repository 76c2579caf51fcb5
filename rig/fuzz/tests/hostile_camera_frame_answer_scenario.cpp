// Channel commands whose answer an algorithm filter gives only with a later frame of the channel,
// on board 174 with channel 0 streaming: a unified bracket's focus, which the focus filter holds
// until the bracket's hold is reached, and a flash trigger's exposure, which the exposure filter
// holds until it has converged. A channel can stream with no frame reaching those filters (the
// front camera without raw buffers, a sensor that went dark), and the host's command once held the
// controller, and with it every later command, for ever. Each is answered, and the image goes on.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/bracketing.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/exposure_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraClient;

class HostileCameraFrameAnswer : public rig::HostileCameraFixture {
 protected:
  /// Starts the front camera, which streams standby frames without a buffer of the host's.
  void StartFront() {
    ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
    board.RunFor(100ms);
  }

  /// Sends `record` as `id` on `channel`; the answer comes within `most` of board time.
  template <typename Record>
  void ExpectAnsweredWithin(uint16_t id, uint32_t channel, const Record& record,
                            rig::Duration most) {
    const rig::Time sent = board.now();
    (void)stream.client().Channel(id, CameraClient::ChannelWord(channel), record);
    EXPECT_LE(board.now() - sent, most);
    ExpectAnswering();
  }
};

/// A bracket of one frame whose focus waits 100 ms.
sCIspCmdChUnifiedBracketing OneFrameBracket() {
  sCIspCmdChUnifiedBracketing bracket{};
  bracket.frameCount = 1;
  bracket.focusWaitMs = 100;
  bracket.frames[0].exposureRatio = 256;
  return bracket;
}

TEST_F(HostileCameraFrameAnswer, ABracketsFocusOnTheFrontCameraIsAnswered) {
  // The focus filter holds the bracket until every started channel has settled on a frame, and
  // the front camera's frames never reach it. Twice: the second finds no hold of the first left.
  ASSERT_NO_FATAL_FAILURE(StartFront());
  for (int bracket = 0; bracket < 2; ++bracket) {
    SCOPED_TRACE("bracket " + std::to_string(bracket));
    ExpectAnsweredWithin(CISP_CMD_CH_UNIFIED_BRACKETING_PARAMS_SET, kFront, OneFrameBracket(),
                         4500ms);
  }
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraFrameAnswer, AFlashTriggerIsAnsweredThoughNoExposureFrameComes) {
  // With a bias set, the exposure filter holds the trigger until it has converged on the
  // channel's frames. Channel 0's metadata pool given back: its frames go on without their
  // metadata, and none reaches the filter.
  const uint32_t word = CameraClient::ChannelWord(kWide);
  sCIspCmdChAEBiasExposureSet bias{};
  bias.bias = 384;
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_AE_BIAS_EXPOSURE_SET, word, bias).status,
            Status::kDone);
  const uint32_t pool = rig::FrameHost::HostPool(kWide, rig::FrameHost::Kind::kMetadata);
  ASSERT_EQ(
      stream.client()
          .Channel(CISP_CMD_CH_BUFFER_POOL_RETURN, word, sCIspCmdChValue<uint32_t>{.value = pool})
          .status,
      Status::kDone);
  board.RunFor(200ms);
  for (int trigger = 0; trigger < 2; ++trigger) {
    SCOPED_TRACE("trigger " + std::to_string(trigger));
    ExpectAnsweredWithin(CISP_CMD_CH_AE_STROBE_PARAM_SET, kWide, sCIspCmdChAEStrobeParamSet{},
                         3500ms);
  }
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
