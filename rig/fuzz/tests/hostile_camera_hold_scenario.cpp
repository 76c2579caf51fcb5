// Host commands that a filter answers only with a later frame, on board 174 with channel 0
// streaming in a pipeline mode whose frames never reach its tone-mapping filter: each is answered
// all the same, and the image goes on.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/camera_stream.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraClient;
using rig::CameraStream;

constexpr uint32_t kWide = CameraStream::kWideChannel;

class HostileCameraHold : public rig::Scenario {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(stream.Boot()); }

  const std::string& log() { return camera.host().log().text(); }

  rig::CameraBoard camera{board};
  CameraStream stream{camera};
};

TEST_F(HostileCameraHold, ExposureModeSetsAreAnsweredThoughNoToneMappingFrameComes) {
  // The tone-mapping filter answers the exposure mode's property with its next buffer, and none
  // comes. More sets than a filter can hold answers for: each is answered within the second the
  // controller waits, and no answer is left held behind a newer one.
  for (const uint16_t mode : {1, 0, 1, 0, 1, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const rig::Time sent = board.now();
    const auto answer =
        stream.client().Channel(CISP_CMD_CH_AE_MODE_SET, CameraClient::ChannelWord(kWide),
                                sCIspCmdChValue<uint16_t>{.value = mode});
    EXPECT_LE(board.now() - sent, 1100ms);
    EXPECT_EQ(answer.status, Status::kDone);
  }
  EXPECT_EQ(log().find("commands deferred already"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
