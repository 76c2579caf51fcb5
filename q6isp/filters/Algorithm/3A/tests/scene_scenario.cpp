// The scenario side of the lock step, on the image's stand-ins: what the sensor had in effect,
// lit by the scene and written by the statistics writer, reaches the frame's metadata.
#include <array>
#include <vector>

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

/// What a run of the first frames of channel 0 gave: the records posted and when each answer
/// came, in virtual time.
struct Answers {
  std::vector<std::array<uint32_t, 4>> records;
  std::vector<rig::Time> answered;
};

Answers FirstFrames(uint64_t seed) {
  rig::Options options = rig::ScenarioOptions();
  options.seed = seed;
  rig::Board board(options);
  LockStepScene scene(board);
  scene.Boot();
  Answers run;
  for (int frame = 0; frame < 6; ++frame) {
    const LockStepScene::FrameResult result = scene.Step(0, 1);
    const q6isp::sAEMetaData r = result.Exposure().core;
    run.records.push_back({r.status, r.exposure, r.analogGain, r.curSceneBrightnessEstimate});
    run.answered.push_back(board.now());
  }
  board.RunEndChecks();
  return run;
}

// Lock step: the seed moves when the image answers, never what it answers.
TEST(SceneSeeds, MoveTheAnswersInTimeButNotTheirContent) {
  const Answers one = FirstFrames(1);
  const Answers two = FirstFrames(2);
  EXPECT_EQ(one.records, two.records);
  EXPECT_NE(one.answered, two.answered);
}

}  // namespace
}  // namespace test3a
