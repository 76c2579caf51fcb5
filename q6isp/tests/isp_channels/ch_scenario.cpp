// The channel test image itself: it boots on both cores, its camera controller takes the host's
// commands, power-on makes the channel controller, and the harness answers.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/tests/support/synthetic_camera_modules.h"
#include "q6isp/tests/support/task_stacks.h"

namespace {

using ChannelsImage = channels_test::ChannelsScenario;

TEST_F(ChannelsImage, BootsMakesTheChannelControllerAndAnswersOverTheHarness) {
  Boot();
  EXPECT_NE(debug.Find(channels_test::kTopControllerName), std::nullopt);
  EXPECT_NE(debug.Find(channels_test::kControllerName), std::nullopt);
  EXPECT_EQ(Step("chbuilt"), 1u);
  EXPECT_EQ(Step("nosuch"), drv_test::kNoSuchStep);
  ApplyBoardRatios();
  EXPECT_EQ(Step("chratio", channels_test::kChannels), graph_test::kBadArgument);
}

/// Power-on and every step run on the controller's task, as the product image's commands do.
TEST_F(ChannelsImage, Arm64OnlyTheControllersTaskKeepsAQuarterOfItsStackAfterTheBoot) {
  Boot();
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), channels_test::kTopControllerName);
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->asked, 14'336u);
  std::printf("ISP asked %zu, used %zu\n", task->asked, task->used);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
}

using channels_test::StandInCall;
using q6isp::eCICCmd;
namespace modules = synthetic_modules;

uint64_t Call(StandInCall call) { return static_cast<uint64_t>(call); }
constexpr uint64_t kFailed = static_cast<uint64_t>(int64_t{-1});

TEST_F(ChannelsImage, TheCaptureStandInsAnswerFromTheBoardFile) {
  Boot();
  EXPECT_EQ(Step("chic", 0, Call(StandInCall::kMetaDataSize)), modules::kMetaDataSize);
  EXPECT_EQ(Step("chic", 1, Call(StandInCall::kMetaDataSize)), modules::kMetaDataSize);
  EXPECT_EQ(Step("chic", 0, Call(StandInCall::kConfiguration), 0), 3100u | uint64_t{4000} << 32);
  EXPECT_EQ(Step("chic", 1, Call(StandInCall::kConfiguration), 0), 2500u | uint64_t{3264} << 32);
  EXPECT_EQ(Step("chic", 0, Call(StandInCall::kConfiguration), 1), kFailed) << "no mode 1";
  // The request word stays; 30.5 degrees.
  EXPECT_EQ(Step("chic", 0, Call(StandInCall::kPowerSupply), 5), 5u | uint64_t{3050} << 32);
  // Channel 2 has no module: nothing answers beyond its record.
  EXPECT_EQ(Step("chic", 2, Call(StandInCall::kMetaDataSize)), 0u);
}

TEST_F(ChannelsImage, TheCaptureStandInsKeepWhatIsSetAndReadItBack) {
  Boot();
  EXPECT_EQ(CaptureProperty(0, 0x535), 1u) << "the board file's default";
  EXPECT_EQ(Step("chic", 0, Call(StandInCall::kPropertyRead), 0x535), 1u);
  EXPECT_EQ(Step("chic", 0, Call(StandInCall::kPropertyRead), 0x999), 0u);
  EXPECT_EQ(Step("chic", 0, Call(StandInCall::kFocusPosition), 300),
            100u | 900u << 16 | uint64_t{300} << 32);
  // Channel 2's camera cannot focus: the configuration get writes nothing.
  EXPECT_EQ(Step("chic", 2, Call(StandInCall::kFocusPosition), 300), 0u);
  EXPECT_EQ(Step("chic", 1, Call(StandInCall::kStreamingMode), 3), 3u);
  EXPECT_EQ(Step("chic", 0, Call(StandInCall::kStreamingMode), 0), 0u);
}

TEST_F(ChannelsImage, EveryCaptureCommandIsRecordedWithItsArgumentsAndItsRecords) {
  Boot();
  ClearCalls();
  ASSERT_EQ(Step("chic", 0, Call(StandInCall::kFocusPosition), 300),
            100u | 900u << 16 | uint64_t{300} << 32);
  EXPECT_EQ(CaptureCalls(eCICCmd::FocusLimitsSet, 0), 1u);
  EXPECT_EQ(CaptureArgument(eCICCmd::FocusLimitsSet, 0, 0), 100u);
  EXPECT_EQ(CaptureArgument(eCICCmd::FocusLimitsSet, 0, 1), 900u);
  EXPECT_EQ(CaptureArgument(eCICCmd::FocusPositionSet, 0, 0), 300u);
  // The channel word and the apply-now flag that the setter was given, where the row puts them.
  EXPECT_EQ(CaptureField<uint64_t>(eCICCmd::FocusPositionSet, 0, 52), 0u);
  EXPECT_EQ(CaptureField<uint8_t>(eCICCmd::FocusPositionSet, 0, 60), 1u);
  EXPECT_EQ(CaptureField<uint32_t>(eCICCmd::FocusPositionSet, 0, 68), 300u);
  EXPECT_EQ(CaptureCalls(eCICCmd::FocusPositionSet, 1), 0u) << "another channel's stand-in";

  ASSERT_EQ(Step("chic", 1, Call(StandInCall::kZoomUpdate), 77), 0u);
  EXPECT_EQ(CaptureCalls(eCICCmd::ZoomUpdate, 1), 1u);
  EXPECT_EQ(KeptSize(graph_test::doubles::Target::kCapture,
                     graph_test::doubles::CaptureOp(static_cast<uint32_t>(eCICCmd::ZoomUpdate)), 1),
            sizeof(q6isp::sCICCommandArea) + sizeof(q6isp::sZoomParam));
  EXPECT_EQ(
      CapturePointed<uint32_t>(eCICCmd::ZoomUpdate, 1, offsetof(q6isp::sZoomParam, zoomUpdateSeq)),
      77u);
  const auto crop = CapturePointed<q6isp::wire::sBTRect>(eCICCmd::ZoomUpdate, 1,
                                                         offsetof(q6isp::sZoomParam, fsclCrop));
  EXPECT_EQ(crop.x, 1000);
  EXPECT_EQ(crop.height, 1500u);
  EXPECT_EQ(CaptureArgument(eCICCmd::ZoomUpdate, 7, 0), graph_test::kNoCall);
}

TEST_F(ChannelsImage, TheFrameHistoryHandsOutGeneralProcessSessionsFromZero) {
  Boot();
  // The frame history is the back end's, which the host's start makes.
  EXPECT_EQ(Step("chgps", 1), graph_test::kBadArgument);
  ASSERT_EQ(client.Call(q6isp::wire::CISP_CMD_START, q6isp::wire::StartStopCommand{}).status,
            q6isp::wire::Status::kDone);
  EXPECT_EQ(Step("chgps", 1), 0u);
  EXPECT_EQ(Step("chgps", 1), 1u);
  EXPECT_EQ(Step("chgps", 2), 2u);
  EXPECT_EQ(GeneralProcessMessages(0), 0u);
}

}  // namespace
