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

}  // namespace
