// Scene-classifier confidences from the host that no 32-bit class or confidence can hold, on board
// 174 with channel 0 streaming and the front camera's white balance on. White balance takes the
// largest confidence as the scene's class and folds class and confidence into one 16-bit hint at
// its next frame; a confidence of 8e23 once made that an undefined conversion and stopped the
// sanitized image. The hint saturates, and channel 0 goes on streaming.
#include <limits>

#include <gtest/gtest.h>

#include "q6isp/wire/camera_service_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraClient;

class HostileCameraClassifier : public rig::HostileCameraFixture,
                                public testing::WithParamInterface<float> {};

TEST_P(HostileCameraClassifier, ConfidencesPastThirtyTwoBitsLeaveChannel0Streaming) {
  sCIspCmdSceneClassifierSet record{};
  for (auto& confidence : record.confidence) confidence = 0.5f;
  record.confidence[3] = GetParam();
  ASSERT_EQ(stream.client()
                .Channel(CISP_CMD_SCENE_CLASSIFIER_SET, CameraClient::ChannelWord(kFront), record)
                .status,
            Status::kDone);
  // The service keeps the largest confidence of any channel's record; the front camera's white
  // balance, once started, reads it at each statistics frame.
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  ASSERT_EQ(Front(CISP_CMD_CH_AWB_START), Status::kDone);
  board.RunFor(300ms);
  ExpectAnswering();
  EXPECT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

INSTANTIATE_TEST_SUITE_P(Confidences, HostileCameraClassifier,
                         testing::Values(8.01809e+23f, -8.01809e+23f,
                                         std::numeric_limits<float>::infinity()));

}  // namespace
