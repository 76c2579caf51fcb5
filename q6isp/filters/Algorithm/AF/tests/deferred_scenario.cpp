// Acknowledgements that a filter defers survive the other commands it serves meanwhile: the focus
// filter's focus-and-suspend-for-bracket caller stays blocked until the hold while another task
// reads the filter's properties and weights, and a blur-metric property read that arrives during
// a frame the host measures answers with its value once the frame is done.
#include <chrono>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/blurm_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/blur_metric.h"
#include "rig/hosts/camera/remote_requests.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kReturned = uint64_t{1} << 32;
/// The filter's defaults: speed mode 3, every window weighted 255.
constexpr uint32_t kDefaultSpeedMode = 3;
constexpr uint64_t kAllWeights255 = 0xFFFF;
/// The hold's limit: 10 s.
constexpr auto kHoldLimit = 10s;

class BracketWhileOtherCommands : public focus_test::LoopScenario {
 protected:
  /// The lens moved to 150 by a manual position and the move reported done.
  void MoveTo150() {
    Start(142);
    ASSERT_EQ(rig.Step("afpropw", 0, 0x72B, 0), 0u);
    ASSERT_EQ(rig.Step("manpos", 0, 150, 0), 0u);
    for (int i = 0; i < 6; ++i) Frame();
    ASSERT_EQ(rig.exchange().result.manualState, 0u);
    ASSERT_NEAR(rig.LensIn(0us), 150.0, 1.0);
  }
  uint64_t Read(uint32_t id) { return rig.Step("afpropr", 0, id); }
};

TEST_F(BracketWhileOtherCommands, TheCallerReturnsOnTheFirstSettledFrameAndTheHoldEndsAfterTenS) {
  MoveTo150();
  ASSERT_EQ(rig.Step("brkcall", 0, 0), 0u);

  // Another task's commands are served while command 38 stays unacknowledged.
  EXPECT_EQ(Read(0x702), uint64_t{kDefaultSpeedMode} << 32) << "speed mode, status 0";
  EXPECT_EQ(rig.Step("afwts", 0), kAllWeights255) << "16 windows of 255";
  EXPECT_EQ(Read(0x711), uint64_t{1} << 32) << "the bracket request is pending";
  EXPECT_EQ(rig.Step("brkstate"), 0u) << "no frame yet: the caller still waits";

  // The lens has settled at 150, so the first frame's echo shows the move done.
  const auto holdFrameBegins = board.now();
  Frame();
  const auto holdFrameEnds = board.now();
  EXPECT_EQ(rig.Step("brkstate"), kReturned) << "released by the hold, status 0";
  EXPECT_EQ(Read(0x712), uint64_t{1} << 32) << "the hold is on";
  EXPECT_EQ(Read(0x711), 0u) << "nothing pending any more";
  EXPECT_EQ(rig.exchange().result.bracketLock, 1);

  // With no bracket-capture-done flag in the frames the hold lasts its 10 s: no frame ends it
  // before 10 s from the hold, and the first frame that begins later than that does.
  bool held = true;
  for (int i = 0; held && i < 400; ++i) {
    const auto begins = board.now();
    Frame();
    const auto ends = board.now();
    held = Read(0x712) == uint64_t{1} << 32;
    if (held) {
      EXPECT_LE(begins - holdFrameEnds, kHoldLimit) << "frame " << i << " still held";
    } else {
      EXPECT_GT(ends - holdFrameBegins, kHoldLimit) << "frame " << i << " released early";
    }
  }
  EXPECT_FALSE(held);
  Frame();
  EXPECT_EQ(rig.exchange().result.bracketLock, 0);
}

// The blur-metric half: a property read queued behind a frame that the host measures.
using focus_test::blurm::Flags;
using focus_test::blurm::kNoValue;
using focus_test::blurm::Scene;
using focus_test::blurm::Window;
using q6isp::wire::ISP_PROPERTY_BLURM_LOG;
using q6isp::wire::ISP_PROPERTY_BLURM_RPC_MODE;

constexpr uint32_t kEnableBackChannelAndBlurMetric = 1 | 1u << 18;
constexpr auto kHostTakes = 40ms;

class BlurMReadDuringAFrame : public focus_test::FocusScenario {};

TEST_F(BlurMReadDuringAFrame, AnswersTheValueWrittenBeforeTheFrame) {
  Boot();
  ASSERT_NE(Step("mkfocus", 1) >> focus_test::made::kBlurM0 & 1, 0u);
  Step("bmrpc", kEnableBackChannelAndBlurMetric);
  ASSERT_EQ(Step("bmsetup", 0), 0u);
  ASSERT_EQ(Step("bmpyr", 4032, 3024), 0u);
  Step("bmmeta", Scene(120, 87, 0, 0), Flags(1, 0, 0), 0);
  Step("bmwin", 0, Window(375, 375, 62, 62));
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE, 2, 1), 0u);
  camera.back_channel().remote().Answer(q6isp::wire::kRPCBlurMetric, 0, kHostTakes);

  ASSERT_EQ(Step("bmpost", 5), 0u);
  const auto asked = board.now();
  EXPECT_EQ(Step("bmprop", ISP_PROPERTY_BLURM_RPC_MODE), 2u);
  EXPECT_GE(board.now() - asked, kHostTakes) << "the read waited for the frame";
  EXPECT_NE(Step("bmprop", ISP_PROPERTY_BLURM_LOG), kNoValue) << "and the next read is served";
}

}  // namespace
