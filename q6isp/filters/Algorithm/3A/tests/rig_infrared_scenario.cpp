// Infrared exposure through the test image: scenario 11 on "AEIR", channel 3, sensor I, no flow,
// strobe 0, an infrared level of E in microseconds / 200, then / 2,400. Expected values are
// worked out by hand from the infrared engine's Part.
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

constexpr uint32_t kChannel = board::kInfraredChannel;
constexpr uint32_t kMaxIntegrationTimeSet = 20;

class Infrared : public ThreeAScenario {
 protected:
  void SetUp() override {
    Boot();
    if (!ExposureUp()) GTEST_SKIP() << "the image has no exposure filters";
  }
  FrameResult Next() { return Step(kChannel, 1); }
  static uint32_t Brightness(const FrameResult& frame) {
    return frame.Exposure().core.curSceneBrightnessEstimate;
  }
};

TEST_F(Infrared, StepsToTheTargetAndToTheLongerLimit) {  // Scenario 11.
  scene_.InfraredDivisorSet(board::kInfraredDivisor);
  const FrameResult f0 = Next();
  EXPECT_EQ(Brightness(f0), 144u);  // 4 x 7,200 / 200: three times the default target.
  const q6isp::sAEMetaData record = f0.Exposure().core;
  EXPECT_EQ(record.exposure, 57'600u);  // 2,400 us at 24 MHz.
  EXPECT_EQ(record.analogGain, 256);
  EXPECT_EQ(record.digitalGain, 256);
  EXPECT_EQ(record.vFrameSize, 1250u);
  EXPECT_NE(record.status & scene::SensorModel::kIntegrationChanges, 0);
  bool landed = false;
  for (int n = 1; n < 8; ++n) {
    const FrameResult frame = Next();
    if (frame.sensor.inEffect.exposure.integration != 57'600) {
      EXPECT_FALSE(frame.posted) << n;
      continue;
    }
    landed = true;
    EXPECT_EQ(Brightness(frame), 48u) << n;
    EXPECT_FALSE(frame.posted) << n;
  }
  EXPECT_TRUE(landed);
  ASSERT_EQ(Setter(Filter::kAEIR, kMaxIntegrationTimeSet, kChannel, {20'000})->answer.result, 0u);
  scene_.InfraredDivisorSet(2400);
  const FrameResult dark = Next();
  EXPECT_EQ(Brightness(dark), 4u);
  const q6isp::sAEMetaData next = dark.Exposure().core;
  EXPECT_EQ(next.exposure, 480'000u);  // 20,000 us.
  EXPECT_EQ(next.analogGain, 368);
  EXPECT_EQ(next.digitalGain, 256);
}

}  // namespace
}  // namespace test3a
