// The pixel engine on the focus test image, natively and on arm64: tile defocus of a two-depth
// scene against its depth truth, the 8-lane pass equal to the scalar one on each core, and the
// task pool's life cycle with local requests.
#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

namespace {

class PixelEngineRig : public focus_test::FocusScenario {};

/// The signed 16-bit field at `shift`, from 1/16 lens units.
double Defocus(uint64_t answer, unsigned shift) {
  return static_cast<int16_t>(answer >> shift & 0xFFFF) / 16.0;
}

TEST_F(PixelEngineRig, TileDefocusFollowsTheSceneDepthInBothForms) {
  Boot();
  struct Case {
    uint64_t left, right, lens;
  };
  for (const Case c : {Case{90, 200, 120}, Case{60, 180, 60}, Case{140, 30, 100}}) {
    SCOPED_TRACE(testing::Message() << c.left << " / " << c.right << ", lens " << c.lens);
    const uint64_t answer = Step("pxdepth", c.left, c.right, c.lens);
    EXPECT_EQ(answer >> 63, 0u) << "the 8-lane pass differs from the scalar one";
    EXPECT_NEAR(Defocus(answer, 0), double(c.left) - double(c.lens), 1.5);
    EXPECT_NEAR(Defocus(answer, 16), double(c.right) - double(c.lens), 1.5);
    EXPECT_EQ(answer >> 32 & 0x20, 0x20u) << "valid";
    EXPECT_EQ(answer >> 40 & 0x20, 0x20u) << "valid";
    EXPECT_EQ(answer >> 48 & 0x21, 0x01u) << "the flat tile fails the texture test";
  }
}

TEST_F(PixelEngineRig, TaskPoolLifeCycle) {
  Boot();
  EXPECT_EQ(Step("pxpool"), 0x1Fu);
}

}  // namespace
