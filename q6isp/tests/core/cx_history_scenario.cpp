// The frame history on the wide camera's road, on the real image: the host's depth commands (a
// depth above 1 with scheme 0 becomes 1, one past the shared pool is refused), a capture of an
// empty history, the frames still reaching the host in order with none lost, and the history
// emptied at the channel's stop.
#include <string>

#include "q6isp/tests/core/core_fixture.h"
#include "q6isp/wire/capture_sync_commands.h"

namespace {

using namespace core_test;
using namespace q6isp::wire;

constexpr uint64_t kFrames = 30;
constexpr char kForcedDepth[] =
    "XH depth 3 replacement scheme 0, not supported combination, change XH depth to 1";
constexpr char kDropReport[] = "frames dropped over last 256 frames";

class FrameHistoryOnTheRoad : public CoreScenario {
 protected:
  Answer Depth(uint16_t depth, uint16_t scheme) {
    sCIspCmdChChronelDepthSet request{};
    request.depth = depth;
    request.second = scheme;
    return Command(CISP_CMD_CH_CHRONEL_DEPTH_SET, wide_mode8::kChannel, request);
  }
  /// The time stamps of the oldest and the newest stored frame.
  std::pair<uint64_t, uint64_t> Range() {
    const Answer answer = Command(CISP_CMD_CH_CHRONEL_PTS_RANGE_GET, wide_mode8::kChannel,
                                  sCIspCmdChChronelPtsRangeGet{});
    return {answer.At<uint64_t>(offsetof(sCIspCmdChChronelPtsRangeGet, first)),
            answer.At<uint64_t>(offsetof(sCIspCmdChChronelPtsRangeGet, last))};
  }
};

TEST_F(FrameHistoryOnTheRoad, DepthCommandsAndAnEmptyCaptureLeaveTheStreamWhole) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  EXPECT_EQ(Depth(3, 0).status, Status::kDone);
  EXPECT_NE(Depth(17, 2).status, Status::kDone) << "past the sixteen entries";
  // The host drains the image's log as it runs.
  RunFrames(1);
  EXPECT_TRUE(Logged(kForcedDepth)) << log();
  EXPECT_TRUE(Logged("XH depth 17 refused"));

  sCIspCmdChChronelCaptureNow capture{};
  capture.frameCount = 1;
  capture.mode = 2;
  (void)Command(CISP_CMD_CH_CHRONEL_CAPTURE_NOW, wide_mode8::kChannel, capture);
  RunFrames(kFrames);

  const std::vector<rig::FrameHost::Frame>& got = frames().frames(wide_mode8::kChannel);
  ASSERT_GE(got.size(), kFrames - 3);
  const auto* previous = TruthOf(wide_mode8::kChannel, got[0]);
  ASSERT_NE(previous, nullptr);
  for (size_t n = 1; n < got.size(); ++n) {
    const auto* truth = TruthOf(wide_mode8::kChannel, got[n]);
    ASSERT_EQ(truth, previous + 1) << "frame " << n << " at the host follows its predecessor";
    previous = truth;
  }
  EXPECT_EQ(log().find(kDropReport), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(StopChannel(wide_mode8::kChannel));
  EXPECT_EQ(Range(), (std::pair<uint64_t, uint64_t>{0, 0})) << "the stop emptied the history";
}

}  // namespace
