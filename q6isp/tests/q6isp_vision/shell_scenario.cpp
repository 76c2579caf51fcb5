// The vision test image itself: it boots on both cores, its controller takes the host's
// commands, its graph is built, the camera services' doubles are made, its harness answers, and
// the neural engine's peer is on the bus.
#include <string>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"

namespace {

using VisionImage = vision_test::VisionScenario;

TEST_F(VisionImage, BootsBuildsItsGraphAndAnswersOverTheHarness) {
  Boot();
  EXPECT_NE(debug.Find(vision_test::kGraphName), std::nullopt);
  EXPECT_NE(debug.Find("ISP"), std::nullopt);
  EXPECT_EQ(log().find(vision_test::kNotBuilt), std::string::npos);
  for (const char* service : {"MotionService", "ROI", "ProcWindow"})
    EXPECT_NE(debug.Find(service), std::nullopt) << service;
  EXPECT_EQ(Step("prroin"), 0u) << "no region stored yet";
  EXPECT_EQ(Step("nosuch"), drv_test::kNoSuchStep);
  EXPECT_EQ(engine.requests().size(), 0u) << "nothing asks the engine before the link is open";
}

TEST_F(VisionImage, AServiceCallWithoutADoubleStopsTheRunWithItsName) {
  Boot();
  EXPECT_NE(rig::FailureOf([&] { (void)Step("prundbl"); }).find("CROIService::GetByIndex"),
            std::string::npos);
  EXPECT_NE(log().find("ASSERT"), std::string::npos);
}

TEST_F(VisionImage, TheControllerTakesTheEnginesRingsAndDoorbell) {
  Boot();
  EXPECT_EQ(OpenLink(), q6isp::wire::Status::kDone);
  EXPECT_TRUE(engine.open());
  EXPECT_EQ(CloseLink(), q6isp::wire::Status::kDone);
  EXPECT_FALSE(engine.open());
  EXPECT_TRUE(engine.mapped().empty());
}

}  // namespace
