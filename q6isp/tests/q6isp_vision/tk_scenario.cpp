// The tracker in the image, on both cores: ten faces found on a detector frame are carried
// through the four frames between (zero score maps) and matched again on the next detector frame.
#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"

namespace {

using TrackerInImage = vision_test::VisionScenario;

TEST_F(TrackerInImage, CarriesTenFacesBetweenDetectorFrames) {
  Boot();
  ASSERT_EQ(Step("tkstart", 10), 0u);
  for (uint64_t frame = 0; frame <= 5; ++frame) {
    EXPECT_EQ(Step("tkframe", frame % 5 == 0 ? 1 : 0), 10u) << "frame " << frame;
  }
}

}  // namespace
