// The graph test image itself: it boots on both cores, its controller takes the host's commands,
// the boot's rows build under the channel controller, and its harness answers.
#include <optional>
#include <string>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"

namespace {

using GraphImage = graph_test::GraphScenario;

TEST_F(GraphImage, BootsBuildsAndAnswersOverTheHarness) {
  Boot();
  EXPECT_NE(debug.Find("ISP"), std::nullopt);
  EXPECT_NE(debug.Find(graph_test::kControllerName), std::nullopt);
  EXPECT_EQ(log().find(graph_test::kNotBuilt), std::string::npos);
  EXPECT_EQ(Step("rgbuilt"), 1u);
  EXPECT_EQ(Step("nosuch"), drv_test::kNoSuchStep);
}

TEST_F(GraphImage, TheDoublesRecordsAreSetAndTheirCallsCountedOverTheHarness) {
  Boot();
  SetSensor(1, true, true);
  SetFrameSize(1, 1920, 1080);
  SetStream(1, 25, 75, {.option = 0x19, .frameKind = 2, .syncGroupSize = 2, .liveSemaphore = 1});
  SetFlow(1u << 0 | 1u << 2 | 1u << 7, false);
  EXPECT_EQ(Step("rgsensor", graph_test::doubles::kChannels, 1), graph_test::kBadArgument);
  EXPECT_EQ(Frames(1, graph_test::FrameCount::kPosted), 0u) << "the channel has not started";
  EXPECT_EQ(Frames(1, graph_test::FrameCount::kSemaphoreSignalled), 0u);
  using graph_test::doubles::Op;
  using graph_test::doubles::Target;
  EXPECT_EQ(Calls(Target::kCapture, Op::kCaptureStop), 0u);
  EXPECT_EQ(LastArgument(Target::kCapture, Op::kCaptureStop, 0, 0), graph_test::kNoCall);
  ClearCalls();
}

}  // namespace
