// The scenario side of the lock step, on the image's stand-ins: what the sensor had in effect,
// lit by the scene and written by the statistics writer, reaches the frame's metadata.
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

class SceneFrames : public ThreeAScenario {
 protected:
  void SetUp() override { Boot(); }
};

TEST_F(SceneFrames, EachFrameCarriesTheExposureInEffect) {
  for (uint32_t frame = 0; frame < 3; ++frame) {
    const FrameResult result = Step(0, 0);
    EXPECT_EQ(result.sensor.frame, frame);
    const q6isp::sAEMetaData ae = result.FrameExposure();
    EXPECT_EQ(ae.exposure, board::kSensorS.startIntegration);
    EXPECT_EQ(ae.frameCounter, frame);
    EXPECT_NEAR(ae.exposureTimeUs, 10'000, 0.01);
  }
  // The infrared channel reports its own sensor.
  const FrameResult infrared = Step(board::kInfraredChannel, 0);
  EXPECT_NEAR(infrared.FrameExposure().exposureTimeUs, 7'200, 0.01);
  EXPECT_EQ(infrared.FrameExposure().projectorLimitUs, 5000u);
}

}  // namespace
}  // namespace test3a
