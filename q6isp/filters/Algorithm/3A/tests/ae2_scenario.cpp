// Bracketing on sensor S (scenario 6's bracket records) and the infrared engine on sensor I
// (scenario 11), through the test image. Records are (integration ticks, analogue gain, digital
// gain); B is the tile brightness. Expected values are the scene's truths and the values worked
// out by hand from the exposure Parts.
#include <cmath>
#include <optional>
#include <vector>

#include "q6isp/controller/target/Q4/bracket_record.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"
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
  // Mode 0, limits 0, count 3 (byte 16), EV list A from byte 20, one i16 a frame: -256, 0, 256.
  ASSERT_EQ(Setter(Filter::kAE, kBracketingParamsSet, kColour, {0, 0, 0, 0, 3, 0x0000'FF00, 256})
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
  // The entries' EITs are the middle one's half and double.
  const double middle = double(result.records.sets.a[1].EIT);
  EXPECT_NEAR(result.records.sets.a[0].EIT / middle, 0.5, 0.5 * 5e-4);
  EXPECT_NEAR(result.records.sets.a[2].EIT / middle, 2.0, 2.0 * 5e-4);
  // The sensor puts them in effect on consecutive frames from the third after the bracket's;
  // meanwhile the machine meters nothing. The last entry ends the bracket, and the metering
  // comes back at the scene's brightness.
  const uint32_t first = bracket.sensor.frame + 3;
  std::vector<uint32_t> shown;
  std::optional<uint32_t> metered;
  for (int n = 0; n < 12 && !metered; ++n) {
    const FrameResult frame = Step(kColour, 1);
    const uint32_t f = frame.sensor.frame;
    if (f >= first && f < first + 3) {
      shown.push_back(Brightness(frame));
      EXPECT_NEAR(frame.sensor.inEffect.exposure.Eit() / (700'000.0 * 277 / 256),
                  std::ldexp(1.0, int(f - first) - 1), 1e-12)
          << f;
    }
    ASSERT_TRUE(frame.answer().posted & posted::kAE) << f;
    if (f < first + 3) {
      EXPECT_EQ(frame.Exposure().core.status, 0) << f;
      EXPECT_EQ(frame.Exposure().core.currentEIT, ~uint64_t{0}) << f;
    } else if (frame.Exposure().core.currentEIT != ~uint64_t{0}) {
      metered = f;
      EXPECT_GE(Brightness(frame), 192u);
      EXPECT_LE(Brightness(frame), 208u);
    }
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{100, 201, 403}));
  ASSERT_TRUE(metered) << "no frame was metered after the bracket";
  EXPECT_LE(*metered, first + 2 + 6);
}

// Scenario 6 with both focus tracks at (0, 100, 100): the lens moves before the second frame,
// so the first frame waits for it, 625 lines of the next integration and 600 of 16 ms; the last
// frame, away from rest, waits the same for its own integration (700,000 ticks).
TEST_F(BracketRecords, FocusTracksLengthenTheFrameBeforeALensMove) {
  q6isp::sAEBracketingParams params{};
  params.count = 3;
  params.lists.ev.listA[0] = -256;
  params.lists.ev.listA[2] = 256;
  for (auto& track : params.focusTracks) {
    track[1] = 100;
    track[2] = 100;
  }
  ASSERT_EQ(SetterWith(Filter::kAE, kBracketingParamsSet, kColour, params)->answer.result, 0u);
  FrameResult bracket = Step(kColour, 1);
  for (int n = 0; n < 6 && bracket.Exposure().frameCount == 0; ++n) bracket = Step(kColour, 1);
  const q6isp::sAEMetaDataExt result = bracket.Exposure();
  ASSERT_EQ(result.frameCount, 3);
  const q6isp::EITUpdateParams* records = result.records.sets.a;
  EXPECT_EQ(records[0].vFrameSize, 1250u + 625 + 600);
  EXPECT_EQ(records[0].status, 94);
  EXPECT_EQ(records[1].vFrameSize, 1250u);
  EXPECT_EQ(records[1].focusPosition, 100);
  EXPECT_EQ(records[1].status, 94 | q6isp::ae_status::kFocusMoved);
  EXPECT_EQ(records[2].vFrameSize, 1250u + 625 + 600);
  EXPECT_EQ(records[2].status, 94);
  EXPECT_EQ(result.bracketFlag, 0) << "no frame is flagged without its marker";
}

// A manual bracket as the channel controller records it (exposures in µs from byte 20, gains from
// byte 68; the second camera's words after them are not this camera's): 10 ms and 5 ms at 42 MHz
// are 420,000 and 210,000 ticks, at the gains given.
TEST_F(BracketRecords, AManualBracketTakesEachFramesTimeAndGain) {
  q6isp::controller::sAEBracketingRecord manual{};
  manual.mode = 1;
  manual.manual = 1;
  manual.frameCount = 2;
  manual.exposures[0] = 10'000;
  manual.gains[0] = 512;
  manual.exposures[1] = 5'000;
  manual.gains[1] = 1'024;
  manual.slaveExposures[0] = 0x0300'0300;
  manual.slaveExposures[1] = 0x0300'0300;
  const q6isp::sAEBracketingParams params = q6isp::controller::AsAEBracketingParams(manual);
  ASSERT_EQ(SetterWith(Filter::kAE, kBracketingParamsSet, kColour, params)->answer.result, 0u);
  FrameResult bracket = Step(kColour, 1);
  for (int n = 0; n < 6 && bracket.Exposure().frameCount == 0; ++n) bracket = Step(kColour, 1);
  const q6isp::sAEMetaDataExt result = bracket.Exposure();
  ASSERT_EQ(result.frameCount, 2) << "no bracket within 7 frames";
  const q6isp::EITUpdateParams* records = result.records.sets.a;
  EXPECT_EQ(records[0].exposure, 420'000u);
  EXPECT_EQ(records[0].analogGain, 512);
  EXPECT_EQ(records[1].exposure, 210'000u);
  EXPECT_EQ(records[1].analogGain, 1'024);
  EXPECT_EQ(records[1].lastFrame, 1);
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
  EXPECT_GE(landed, 4) << "the record never took effect";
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
