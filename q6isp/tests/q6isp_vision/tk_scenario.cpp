// The tracker in the image, on both cores: ten faces found on a detector frame are carried
// through the four frames between (zero score maps) and matched again on the next detector frame;
// and the tracker over drawn score maps, and the assignment, give the image's core the bits they
// give this processor.
#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/tests/q6isp_vision/tk_munkres_cases.h"
#include "q6isp/tests/q6isp_vision/tk_tracker_cases.h"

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

TEST_F(TrackerInImage, GivesTheReportsOfThisProcessorsBuild) {
  Boot();
  // The maps move the faces: every seed reports otherwise.
  EXPECT_NE(tk_tracker::Digest(1), tk_tracker::Digest(2));
  EXPECT_NE(tk_tracker::Digest(2), tk_tracker::Digest(3));
  for (const uint32_t seed : {1u, 2u, 3u}) {
    const uint64_t here = tk_tracker::Digest(seed);
    ASSERT_GE(here, 2 * tk_tracker::kFailed) << "seed " << seed << ": a frame failed here";
    EXPECT_EQ(Step("tkdigest", seed), here) << "seed " << seed;
  }
}

TEST_F(MunkresInImage, GivesTheAssignmentsOfThisProcessorsBuild) {
  Boot();
  for (const uint32_t seed : {1u, 2u, 3u}) {
    EXPECT_EQ(Step("tkmunk", seed), tk_munkres::Digest(seed)) << "seed " << seed;
  }
}

}  // namespace
