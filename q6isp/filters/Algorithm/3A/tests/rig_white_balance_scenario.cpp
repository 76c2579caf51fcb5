// White balance through the test image on the scene's lights: scenarios 7 (grey world), 8 (the
// automatic scheme and its speed), 9 (manual colour temperature), 10 (slave camera) and 12 (the
// matrix in another colour space). Expected values are the scene's truths in closed form and the
// values worked out by hand from the white-balance Parts.
#include <cmath>
#include <cstring>

#include "q6isp/filters/Algorithm/3A/sAWBMetaData.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

constexpr uint32_t kChannel = 0;
// White-balance command codes.
constexpr uint32_t kCurrentCCTGet = 7, kSchemeSet = 31, kSchemeGet = 32, kPreCCMGainGet = 41,
                   kStableGet = 74;

class RigWhiteBalance : public ThreeAScenario {
 protected:
  void SetUp() override {
    Boot();
    if (!WhiteBalanceUp()) GTEST_SKIP() << "the image has no white-balance filter";
    scene_.DivisorSet(board::kWhiteBalanceDivisor);
  }
  void Light(board::Light light) { scene_.LightSet({light.red, light.blue}); }
  /// One frame of the white-balance filter alone.
  FrameResult Next() { return Step(kChannel, 2); }
  std::array<uint32_t, 3> PreCCMGains() {
    const auto answer = Setter(Filter::kAWBBRGB, kPreCCMGainGet, kChannel, {});
    EXPECT_EQ(answer->answer.result, 0u);
    return {answer->answer.outputs[0], answer->answer.outputs[1], answer->answer.outputs[2]};
  }
  uint32_t Get(uint32_t code) {
    const auto answer = Setter(Filter::kAWBBRGB, code, kChannel, {});
    EXPECT_EQ(answer->answer.result, 0u) << code;
    return answer->answer.outputs[0];
  }
  static q6isp::sAWBMetaData Result(const FrameResult& frame) {
    q6isp::sAWBMetaData result;
    std::memcpy(&result, frame.answer().awbResult, sizeof result);
    return result;
  }
  /// The white point of Q12 gains, by the chroma mapping: the illuminant is grey under them.
  static scene::WhitePoint PointOf(const std::array<uint32_t, 3>& gains) {
    return scene::Scene::Bin(
        {100.0 * 4096 / gains[0], 100.0 * 4096 / gains[1], 100.0 * 4096 / gains[2]});
  }
  static void ExpectNear(const std::array<uint32_t, 3>& gains, const scene::Gains& truth,
                         double share) {
    EXPECT_NEAR(gains[0], truth.r, truth.r * share);
    EXPECT_NEAR(gains[1], truth.g, truth.g * share);
    EXPECT_NEAR(gains[2], truth.b, truth.b * share);
  }
};

TEST_F(RigWhiteBalance, GreyWorldGivesTheTruthFromTheFirstFrame) {  // Scenario 7.
  Light(board::kWarmLight);
  const FrameResult first = Next();
  ASSERT_TRUE(first.answer().posted & posted::kAWB0);
  const scene::Gains truth = scene::Scene::TruthGains(scene_.light());
  EXPECT_EQ(truth.r, 7104u);
  EXPECT_EQ(truth.b, 9037u);
  EXPECT_EQ(Get(kSchemeGet), 2u);
  EXPECT_EQ(PreCCMGains(), (std::array<uint32_t, 3>{truth.r, truth.g, truth.b}));
  for (size_t offset : {12u, 140u}) {
    EXPECT_EQ(first.HostAWB<uint16_t>(offset), truth.r) << offset;
    EXPECT_EQ(first.HostAWB<uint16_t>(offset + 2), truth.g) << offset;
    EXPECT_EQ(first.HostAWB<uint16_t>(offset + 4), truth.b) << offset;
  }
  const q6isp::sAWBMetaData result = Result(first);
  EXPECT_EQ(result.normalizedGain[0], 3219);
  EXPECT_EQ(result.normalizedGain[1], 1856);
  EXPECT_EQ(result.normalizedGain[2], 1856);
  EXPECT_EQ(result.normalizedGain[3], 4096);
  EXPECT_EQ(result.gainRatio, 9037);
  EXPECT_EQ(first.HostAWB<uint32_t>(4), 1u);
  EXPECT_EQ(Get(kStableGet), 1u);
  // The grey-world white point (16.484, 18.413) by single-precision rotation: 3,759 K.
  EXPECT_EQ(first.HostAWB<uint32_t>(8), 3759u);
  EXPECT_EQ(Get(kCurrentCCTGet), 3759u);
}

TEST_F(RigWhiteBalance, TheAutomaticSchemeFollowsTheLightAtItsSpeed) {  // Scenario 8.
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kSchemeSet, kChannel, {1})->answer.result, 0u);
  Light(board::kWarmLight);
  Next();
  const scene::Gains warm = scene::Scene::TruthGains(scene_.light());
  ExpectNear(PreCCMGains(), warm, 0.01);
  EXPECT_NEAR(Get(kCurrentCCTGet), 3754, 30);
  for (int frame = 1; frame < 40; ++frame) Next();
  Light(board::kCoolLight);
  const scene::Gains cool = scene::Scene::TruthGains(scene_.light());
  scene::WhitePoint last = PointOf(PreCCMGains());
  bool stable = false;
  int frames = 0;
  for (; frames < 45 && !stable; ++frames) {
    Next();
    const scene::WhitePoint now = PointOf(PreCCMGains());
    stable = Get(kStableGet) == 1;
    if (!stable && last.x - now.x > 0.05) {
      EXPECT_NEAR(last.x - now.x, 0.125, 0.005) << "frame " << frames;
    }
    last = now;
  }
  EXPECT_TRUE(stable);
  ExpectNear(PreCCMGains(), cool, 0.01);
  EXPECT_NEAR(Get(kCurrentCCTGet), 5944, 30);
}

}  // namespace
}  // namespace test3a
