// The Q4 layer's window and bracket commands on channel 0 of the channel image, driven by the
// host over "IO" and judged from the replies, the controller's lines and the stand-ins' records.
//
// Windows: the statistics view V is {0, 0, 4000, 3000} (FES crop {0, 0, 4000, 3000} to 2000 x 1500,
// output crop {0, 0, 2000, 1500}). An exposure window in thousandths of the raw 4000 x 3000 image
// lands at (4000 x, 3000 y) / 1000 rounded down to 4; a white-balance window in thousandths of V,
// kept inside V; both read back in thousandths of V.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/bracketing.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stat_window_commands.h"
#include "q6isp/wire/stream_commands.h"

namespace {

using namespace q6isp::wire;
using Status = q6isp::wire::Status;

constexpr uint32_t kChannel = 0;

sCIspControllerCmdHdrCh Head(uint32_t channel) { return {{}, channel}; }

class Q4WindowsAndBrackets : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override {
    BootAndStart({.selection = channels_test::kStartWideAndTele, .prints = true});
  }

  struct WindowAnswer {
    Status status;
    sCIspRectNormalized rect;
  };
  WindowAnswer Window(uint16_t id, uint32_t channel, int32_t index, sCIspRectNormalized rect = {}) {
    const auto answer =
        Command(id, channel, sCIspCmdVelmoChWindowParam{Head(channel), index, rect});
    return {answer.status,
            answer.At<sCIspRectNormalized>(offsetof(sCIspCmdVelmoChWindowParam, rect))};
  }
};

void ExpectRect(const sCIspRectNormalized& r, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
}

TEST_F(Q4WindowsAndBrackets, ExposureAndWhiteBalanceWindowsLandInStatisticsPixelsAndReadBack) {
  SetUpCropsAndOutput(kChannel);
  // Exposure window 0 is statistics window 4, placed in the raw image.
  EXPECT_EQ(Window(CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_SET, kChannel, 0, {125, 250, 500, 401}).status,
            Status::kDone);
  EXPECT_TRUE(Logged("[MSC] CH = 0x0   AE Window Set [#4: 500, 748, 2000, 1200] \n")) << log();
  // The exposure window's read-back goes through the statistics filter, which holds its windows
  // to the stream's input size; it is judged once frames run.

  // White-balance window 1 is placed in V.
  EXPECT_EQ(
      Window(CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_SET, kChannel, 1, {131, 263, 401, 303}).status,
      Status::kDone);
  EXPECT_TRUE(Logged("[MSC] CH = 0x0   AWB Window Set [#1: 524, 788, 1604, 908] \n")) << log();
  ExpectRect(Window(CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_GET, kChannel, 1).rect, 131, 262, 401, 302);
}

TEST_F(Q4WindowsAndBrackets, ARectangleOutsideTheImageFailsAndNoConfigurationLeavesTheStatistics) {
  SetUpCropsAndOutput(kChannel);
  // Zero width: refused by the validator, status 1, nothing stored.
  EXPECT_EQ(Window(CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_SET, kChannel, 2, {0, 0, 0, 5}).status,
            Status::kFailed);
  EXPECT_EQ(log().find("AWB Window Set [#2:"), std::string::npos);
  // A window index beyond the host table (and a negative one) is refused.
  EXPECT_EQ(Window(CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_SET, kChannel, 4, {0, 0, 10, 10}).status,
            Status::kFailed);
  EXPECT_EQ(Window(CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_SET, kChannel, -1, {0, 0, 10, 10}).status,
            Status::kFailed);
  // Channel 1 has no configuration selected: the window is kept, the statistics are not told.
  EXPECT_EQ(Window(CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_SET, 1, 1, {131, 263, 401, 303}).status,
            Status::kDone);
  EXPECT_EQ(log().find("[MSC] CH = 0x1   AWB Window Set"), std::string::npos);
}

}  // namespace

namespace {

using namespace q6isp::wire;

/// The bracket of scenario 9: three frames at 1, 2 and 4 EV (8.8), 5000 µs and 0x800 as the
/// limits, and the frames taken from the frame history: retain 2, 3 frames.
sCIspCmdChAEBracketingParams ThreeFrameBracket(uint8_t fromHistory) {
  sCIspCmdChAEBracketingParams bracket{};
  bracket.head = {{}, 0};
  bracket.frameCount = 3;
  bracket.values[0] = 0x100;
  bracket.values[1] = 0x200;
  bracket.values[2] = 0x400;
  bracket.maxIntegration = 5000;
  bracket.maxGain = 0x800;
  bracket.chronelCapture = fromHistory;
  bracket.capture.head = {{}, 0};
  bracket.capture.retain = 2;
  bracket.capture.frameCount = 3;
  return bracket;
}

class Q4Bracket : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override {
    BootAndStart({.selection = channels_test::kStartWideAndTele, .prints = true});
  }
};

TEST_F(Q4Bracket, ANotStreamingChannelAnswersDoneWithNothingSent) {
  EXPECT_EQ(client.Call(CISP_CMD_CH_AE_BRACKETING_PARAMS_SET, ThreeFrameBracket(1)).status,
            Status::kDone);
  EXPECT_EQ(Calls(graph_test::doubles::Target::kChronel, graph_test::doubles::Op::kSnapShot, 0),
            0u);
}

// The focus filter answers the bracket's focus preparation only once frames run.
TEST_F(Q4Bracket, DISABLED_StreamingTagsTheBracketAndTakesItsFramesFromTheHistory) {
  ASSERT_EQ(client.Call(CISP_CMD_CH_CAMERA_CONFIG_SELECT, sCIspCmdChValue32{{{}, 0}, 0}).status,
            Status::kDone);
  ASSERT_EQ(client.Call(CISP_CMD_CH_START, sCIspControllerCmdHdrCh{{}, 0}).status, Status::kDone);
  EXPECT_EQ(client.Call(CISP_CMD_CH_AE_BRACKETING_PARAMS_SET, ThreeFrameBracket(1)).status,
            Status::kDone);
  EXPECT_NE(log().find("[MSC] CH = 0x0 AE Bracketing Set [count #3, mode 1, GB 0x0, MaxInt 5000, "
                       "maxGain 0x800]\n"),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("\t\t ZR brackets [en 1 retain 2 numFrames 3] AE 1, ZR 1, \n"),
            std::string::npos);
  // The snapshot: retain 2, 3 frames, no bracket mode set, tag 0x00030001; the capture mask 0.
  EXPECT_EQ(Calls(graph_test::doubles::Target::kChronel, graph_test::doubles::Op::kSnapShot, 0),
            1u);
  EXPECT_EQ(Step("qbsnap", 0, 0x14, 2), 2u);
  EXPECT_EQ(Step("qbsnap", 0, 0x16, 2), 3u);
  EXPECT_EQ(Step("qbsnap", 0, 0x28, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Step("qbsnap", 0, 0x2C, 4), 0x00030001u);
  EXPECT_EQ(CaptureProperty(0, 0x5A6), 0u);

  // Without the history flag: the next sequence number, the exposure part alone, no snapshot.
  EXPECT_EQ(client.Call(CISP_CMD_CH_AE_BRACKETING_PARAMS_SET, ThreeFrameBracket(0)).status,
            Status::kDone);
  EXPECT_EQ(Calls(graph_test::doubles::Target::kChronel, graph_test::doubles::Op::kSnapShot, 0),
            1u);
  EXPECT_TRUE(Logged("AE 1, ZR 0, \n"));

  // Thirteen frames do not fit the record.
  auto tooMany = ThreeFrameBracket(1);
  tooMany.frameCount = 13;
  EXPECT_EQ(client.Call(CISP_CMD_CH_AE_BRACKETING_PARAMS_SET, tooMany).status, Status::kFailed);
}

}  // namespace
