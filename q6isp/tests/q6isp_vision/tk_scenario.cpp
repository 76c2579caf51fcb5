// The tracker in the image, on both cores: ten faces found on a detector frame are carried
// through the four frames between (zero score maps) and matched again on the next detector frame;
// and the assignment gives the image's core the bits it gives this processor.
#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/tests/q6isp_vision/tk_munkres_cases.h"

namespace {

using TrackerInImage = vision_test::VisionScenario;
using MunkresInImage = vision_test::VisionScenario;

TEST_F(TrackerInImage, CarriesTenFacesBetweenDetectorFrames) {
  Boot();
  ASSERT_EQ(Step("tkstart", 10), 0u);
  for (uint64_t frame = 0; frame <= 5; ++frame) {
    EXPECT_EQ(Step("tkframe", frame % 5 == 0 ? 1 : 0), 10u) << "frame " << frame;
  }
}

TEST_F(MunkresInImage, GivesTheAssignmentsOfThisProcessorsBuild) {
  Boot();
  for (const uint32_t seed : {1u, 2u, 3u}) {
    EXPECT_EQ(Step("tkmunk", seed), tk_munkres::Digest(seed)) << "seed " << seed;
  }
}

}  // namespace
