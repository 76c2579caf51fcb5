// The detection handle inside the vision test image, on both cores: the tracking scenario's face
// from packed network outputs, in the source image's pixels against its closed form; an empty
// frame; and the two worst frames (every cell a face: the overflow gate; every class rejected).
#include <bit>
#include <cmath>
#include <cstdint>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"

namespace {

using DetectionInImage = vision_test::VisionScenario;

float FloatOf(uint64_t bits) { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }

TEST_F(DetectionInImage, ScenarioFaceAndTheWorstFrames) {
  Boot();
  ASSERT_GT(Step("dtinit", 1), 0u);
  const uint64_t run = Step("dtrun", 1280, 800);
  EXPECT_EQ(run & 0xFF, 0u);
  EXPECT_EQ(run >> 8 & 0xFF, 1u);
  EXPECT_EQ(run >> 16 & 0xFF, 0u);
  EXPECT_EQ(run >> 32, 918u);
  // Scale 1's anchor 5 of side sqrt(40.32 · 89.6), its box (20, −15, 34, 10) × 0.00684 about the
  // anchor centre (335.5, 207.5) of the 608 × 448 input; the square of the mean side; ÷ 0.475.
  const double z = std::sqrt(448 * 0.09 * 448 * 0.2), s = 0.00684, f = 0.475;
  const double side = z * (std::exp(34 * s) + std::exp(10 * s)) / 2;
  EXPECT_NEAR(FloatOf(Step("dtface", 0)), (335.5 + z * 20 * s - side / 2) / f, 5e-3);
  EXPECT_NEAR(FloatOf(Step("dtface", 1)), (207.5 - z * 15 * s - side / 2) / f, 5e-3);
  EXPECT_NEAR(FloatOf(Step("dtface", 2)), side / f, 5e-3);
  EXPECT_NEAR(FloatOf(Step("dtface", 3)), side / f, 5e-3);
  EXPECT_EQ(Step("dtface", 4), 240u);
  EXPECT_EQ(Step("dtface", 5), 90u);

  struct Case {
    uint64_t pattern;
    const char* what;
  };
  for (const Case c : {Case{0, "empty"}, Case{2, "every cell a face"}, Case{3, "all rejected"}}) {
    ASSERT_GT(Step("dtinit", c.pattern), 0u);
    EXPECT_EQ(Step("dtrun", 1280, 800), 0u) << c.what;  // status 0, no faces or objects
  }
}

}  // namespace
