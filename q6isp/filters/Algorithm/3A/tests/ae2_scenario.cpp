// Bracketing on sensor S (scenario 6's bracket records) and the infrared engine on sensor I
// (scenario 11), through the test image. Records are (integration ticks, analogue gain, digital
// gain); B is the tile brightness. Expected values are the scene's truths and the values worked
// out by hand from the exposure Parts.
#include <cmath>

#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

constexpr uint32_t kColour = 0;
constexpr uint32_t kBracketingParamsSet = 40;
constexpr uint32_t kMaxIntegrationTimeSet = 20;

class BracketRecords : public ThreeAScenario {
 protected:
  static uint32_t Brightness(const FrameResult& frame) {
    return frame.Exposure().core.tileBrightness[7][7];
  }
  void SetUp() override {
    Boot();
    ASSERT_TRUE(Step(kColour, 1).answer().posted & posted::kAE) << "no exposure result";
    for (int n = 1; n < 8; ++n) Step(kColour, 1);
  }
};

TEST_F(BracketRecords, EvOffsetsOfMinusOneZeroAndOneStop) {  // Scenario 6.
  // Mode 0, count 3 (byte 6), limits 0, EV list A from byte 20: -256, 0, 256.
  ASSERT_EQ(
      Setter(Filter::kAE, kBracketingParamsSet, kColour, {0, 3u << 16, 0, 0, 0, 0xFF00, 0, 256})
          ->answer.result,
      0u);
  FrameResult bracket = Step(kColour, 1);
  for (int n = 0; n < 6 && bracket.Exposure().frameCount == 0; ++n) bracket = Step(kColour, 1);
  const q6isp::sAEMetaDataExt result = bracket.Exposure();
  ASSERT_EQ(result.frameCount, 3) << "no bracket within 7 frames";
  EXPECT_EQ(result.bracketHeld, 1);
  const struct {
    uint32_t integration;
    uint64_t eit;
    int16_t evStep;
    uint32_t evRatio;
    uint32_t nextEvRatio;
  } expected[] = {{350'000, 378'710, -256, 512, 256},
                  {700'000, 757'421, 0, 256, 127},
                  {1'400'000, 1'514'843, 256, 127, 0}};
  for (int k = 0; k < 3; ++k) {
    const q6isp::EITUpdateParams& record = result.records.sets.a[k];
    EXPECT_EQ(record.exposure, expected[k].integration) << k;
    EXPECT_EQ(record.analogGain, 277) << k;
    EXPECT_EQ(record.digitalGain, 256) << k;
    EXPECT_EQ(record.EIT, expected[k].eit) << k;
    EXPECT_EQ(record.evStep, expected[k].evStep) << k;
    EXPECT_EQ(record.evRatio, expected[k].evRatio) << k;
    EXPECT_EQ(record.nextEvRatio, expected[k].nextEvRatio) << k;
    EXPECT_EQ(record.status, 94) << k;
  }
  // The bracket frames show the model's halves and doubles of the EIT; within 6 frames of the
  // last entry the record before the bracket is back in effect and on target.
  std::vector<uint32_t> shown;
  int lastEntry = -1;
  int back = -1;
  for (int n = 0; n < 14 && back < 0; ++n) {
    const FrameResult frame = Step(kColour, 1);
    const uint32_t integration = frame.sensor.inEffect.exposure.integration;
    if (integration == 350'000 || integration == 1'400'000 || shown.size() == 1) {
      shown.push_back(Brightness(frame));
      if (integration == 1'400'000) lastEntry = n;
    } else if (lastEntry >= 0 && integration == 700'000 && Brightness(frame) >= 192 &&
               Brightness(frame) <= 208) {
      back = n;
    }
  }
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], 100u);
  EXPECT_EQ(shown[1], 201u);
  EXPECT_EQ(shown[2], 403u);
  ASSERT_GE(back, 0);
  EXPECT_LE(back - lastEntry, 6);
}

class InfraredEngine : public ThreeAScenario {
 protected:
  static uint32_t Brightness(const FrameResult& frame) {
    return frame.Exposure().core.tileBrightness[7][7];
  }
  void SetUp() override {
    Boot();
    scene_.InfraredDivisorSet(200);
  }
  FrameResult Next() { return Step(board::kInfraredChannel, 1); }
};

TEST_F(InfraredEngine, StepsToTheTargetThenRaisesTheGainAtTheLongestIntegration) {  // Scenario 11.
  const FrameResult first = Next();
  ASSERT_TRUE(first.answer().posted & posted::kAE) << "no infrared exposure result";
  // 7,200 µs measures 144, three times the target of 48: 2,400 µs at unity.
  EXPECT_EQ(Brightness(first), 144u);
  const q6isp::sAEMetaData record = first.Exposure().core;
  EXPECT_EQ(record.exposure, 57'600u);
  EXPECT_EQ(record.analogGain, 256);
  EXPECT_EQ(record.digitalGain, 256);
  EXPECT_EQ(record.vFrameSize, 1250u);
  EXPECT_EQ(record.status, 1118);
  // Once it lands the brightness is on target and nothing more is asked.
  int landed = 0;
  for (int n = 1; n < 8; ++n) {
    const FrameResult frame = Next();
    if (frame.sensor.inEffect.exposure.integration != 57'600) continue;
    ++landed;
    EXPECT_EQ(Brightness(frame), 48u) << n;
    EXPECT_EQ(frame.Exposure().core.status, 0) << n;
  }
  EXPECT_GE(landed, 4);
  ASSERT_EQ(Setter(Filter::kAEIR, kMaxIntegrationTimeSet, board::kInfraredChannel, {20'000})
                ->answer.result,
            0u);
  scene_.InfraredDivisorSet(2'400);
  const FrameResult dark = Next();
  EXPECT_EQ(Brightness(dark), 4u);
  const q6isp::sAEMetaData longer = dark.Exposure().core;
  EXPECT_EQ(longer.exposure, 480'000u);
  EXPECT_EQ(longer.analogGain, 368);
  EXPECT_EQ(longer.digitalGain, 256);
}

}  // namespace
}  // namespace test3a
