// The lens-and-motion test image itself: it boots on both cores, its graph is built, its harness
// answers, and its stand-ins are those the packages' scenarios stand on.
#include <string>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"

namespace {

using LensMotionImage = lens_motion::LensMotionScenario;

TEST_F(LensMotionImage, BootsBuildsItsGraphAndAnswersOverTheHarness) {
  Boot();
  // Graph, configurator, supply and warp; the lens controller holds one ISP timer for its control
  // tick, and the other three are all lent once and all taken back.
  EXPECT_EQ(Step("rgready"), 0xFu | 3u << 8);
  EXPECT_EQ(Step("rgready"), 0xFu | 3u << 8) << "every timer came back";
  EXPECT_EQ(Step("rgwcnt"), 0u) << "no warp programmed yet";
  EXPECT_NE(debug.Find(lens_motion::kGraphName), std::nullopt);
  EXPECT_NE(debug.Find("PowerSupply"), std::nullopt);
  EXPECT_EQ(Step("rgpwcnt"), 0u) << "nothing has used the supply yet";
  EXPECT_EQ(Step("nosuch"), drv_test::kNoSuchStep);
  EXPECT_EQ(log().find(lens_motion::kNotBuilt), std::string::npos);
}

}  // namespace
