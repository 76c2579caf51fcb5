// The tone and shading test image itself: it boots on both cores, the graph stand-in holds the
// filters its makers made, under the image flow's names, and the harness answers.
#include <string>

#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/tests/tone_shading/tone_shading_fixture.h"

namespace {

using ToneShadingImage = tone_test::ToneShadingScenario;

TEST_F(ToneShadingImage, BootsToItsHarnessWithTheGraphStandIn) {
  Boot();
  const uint64_t filters = Step("filters");
  EXPECT_LE(filters, tone_test::kMaxFilters);
  const std::string info = debug.Info(tone_test::kGraphName);
  EXPECT_NE(info.find("tone graph \"Flow\": channel 0, " + std::to_string(filters) + " filters"),
            std::string::npos)
      << info;
  EXPECT_EQ(Step("nostep"), drv_test::kNoSuchStep);
}

}  // namespace
