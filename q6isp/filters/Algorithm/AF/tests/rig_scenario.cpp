// The focus test image itself: it boots on both cores, its harness answers, and the graph
// stand-in makes exactly the focus filters whose classes the image links, under the image flow's
// names.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

namespace {

using namespace std::chrono_literals;
using FocusImage = focus_test::FocusScenario;
namespace made = focus_test::made;
namespace echo = focus_test::echo;
namespace scene = focus_test::scene;

TEST_F(FocusImage, TheGraphMakesTheLinkedFiltersOnceUnderTheFlowsNames) {
  Boot();
  EXPECT_EQ(Step("filters"), 0u) << "nothing is made before the graph's set-up";
  const uint64_t first = Step("mkfocus", 1);
  EXPECT_EQ(Step("mkfocus", 1), first) << "a second set-up makes nothing more";
  const std::string info = debug.Info(focus_test::kGraphName);
  const auto present = [&](const char* name) { return debug.Find(name).has_value(); };
  EXPECT_EQ((first & made::kAF) != 0, present("FlowAFDualPrime")) << info;
  EXPECT_EQ((first & made::kPDAF) != 0, present("FlowPDAF")) << info;
  EXPECT_EQ((first >> made::kBlurM0 & 1) != 0, present("FlowBlurM00")) << info;
  EXPECT_EQ(first & ~(made::kAF | made::kPDAF | uint64_t{1} << made::kBlurM0), 0u)
      << "only channel 0 is focus-capable";
  EXPECT_NE(info.find("focus graph \"Flow\""), std::string::npos) << info;
}

TEST_F(FocusImage, TheChannelControllersPhaseDetectionCallsReachTheFilterForChannelsItHolds) {
  Boot();
  ASSERT_NE(Step("mkfocus", 1) & made::kPDAF, 0u);
  EXPECT_EQ(Step("pdafon", 0), 0u) << "not configured yet";
  EXPECT_EQ(Step("pdafctl", 0, 7, 0x0102030405060708), 0u) << "posted";
  // The controller passes channels 0 to 6; the filter's tables hold 0 to 5 and refuse 6.
  EXPECT_EQ(static_cast<int32_t>(Step("pdafctl", 6, 7, 0)), -1);
  EXPECT_EQ(Step("pdafon", 6), 0u);
}

TEST_F(FocusImage, TheCaptureLoopMovesTheLensAndEchoesTheMoveOnceItHasSettled) {
  Boot();
  ASSERT_EQ(Step("afattach"), 0x9718u);
  board.RunFor(60ms);
  EXPECT_NEAR(LensIn(0ms), 0, 0.3) << "woken at infinity";
  ASSERT_EQ(Step("lensreq", 142, 7), 0u);
  // A frame exposed 10 ms after the request: the move is outstanding and the echo is the old one.
  board.RunFor(10ms);
  const uint64_t early = Step("frame", camera.time_code().Now());
  EXPECT_TRUE(echo::Moving(early));
  EXPECT_EQ(echo::RequestWord(early), 1u);
  // The next frame's exposure starts past the driver's 30 ms of settling: the applied record.
  board.RunFor(33ms);
  const uint64_t settled = Step("frame", camera.time_code().Now());
  EXPECT_FALSE(echo::Moving(settled));
  EXPECT_EQ(echo::RequestWord(settled), 0u);
  EXPECT_EQ(echo::Position(settled), 142u);
  EXPECT_EQ(echo::RequestCount(settled), 7u);
  // Judged by the lens itself at the middle of a 10 ms exposure: the driver's code of 142 within
  // one code.
  EXPECT_NEAR(LensIn(5ms), 142, 256.0 / (focus_test::board::kMacroCode - 96 + 1));
  // The statistics of a plane sharp at 142, taken at that position, peak there: bank 4's sum is
  // the patch's whole energy.
  focus.Add({.area = {0, 0, 1, 1}, .inFocus = 142, .contrast = 64});
  const std::vector<std::byte> block = StatisticsBlock(5ms);
  uint64_t f4 = 0;
  std::memcpy(&f4, block.data() + scene::AFStatisticsModel::RecordsOffset(block) + 32, 8);
  EXPECT_NEAR(static_cast<double>(f4), 80.0 * 192 * 136 * 64 * 64,
              80.0 * 192 * 136 * 64 * 64 * 1e-4);
}

}  // namespace
