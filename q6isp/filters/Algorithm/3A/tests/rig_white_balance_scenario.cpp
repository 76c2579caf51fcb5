// White balance through the test image on the scene's lights: scenarios 7 (grey world), 8 (the
// automatic scheme and its speed), 9 (manual colour temperature), 10 (slave camera) and 12 (the
// matrix in another colour space). Expected values are the scene's truths in closed form and the
// values worked out by hand from the white-balance Parts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/common/awb_frame_inputs.h"
#include "q6isp/filters/Algorithm/3A/sAWBMetaData.h"
#include "q6isp/filters/Algorithm/3A/tests/colour_spaces.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

// Runs the white-balance filter on frames lit by one simulated light at a time and reads the
// outcome twice, from the results that come back with a frame and through getter commands. Gains
// are in Q12, where 4096 is 1.0; the tests turn them into white points, so that a walk from one
// light to another can be measured as a distance per frame. Commands change the scheme, the
// temperature or the colour space between frames, and the tests step a frame before they read the
// effect. Each fixture test boots afresh, so no scheme or light carries over.
constexpr uint32_t kChannel = 0;
// White-balance command codes.
constexpr uint32_t kManualCCTSet = 6, kCurrentCCTGet = 7, kMultiCamSessionSet = 29, kSchemeSet = 31,
                   kSchemeGet = 32, kPreCCMGainGet = 41, kCCMGet = 42, kRgbColorspaceSet = 62,
                   kStableGet = 74;
// Suspend and resume bracket a manual setting: the automatic walk starts again only after the
// resume.
constexpr uint32_t kUpdateSuspend = 1, kUpdateResume = 2, kPropertyWrite = 3;
// What a result carries in a manual tag when no such manual setting was made.
constexpr uint32_t kNoTag = 0xDEAD'BEEF;

class RigWhiteBalance : public ThreeAScenario {
 protected:
  void SetUp() override {
    Boot();
    // The skip leaves SetUp at once and keeps the test body from running, so nothing below or in
    // the tests needs to allow for a missing filter.
    if (!WhiteBalanceUp()) GTEST_SKIP() << "the image has no white-balance filter";
    scene_.DivisorSet(board::kWhiteBalanceDivisor);
  }
  void Light(board::Light light) { scene_.LightSet({light.red, light.blue}); }
  /// One frame of the white-balance filter alone.
  FrameResult Next() { return Step(kChannel, 2); }
  // Red, green and blue in Q12, as the filter holds them now, which need not come from the frame
  // last stepped if a command has come since.
  std::array<uint32_t, 3> PreCCMGains() {
    const auto answer = Setter(Filter::kAWBBRGB, kPreCCMGainGet, kChannel, {});
    EXPECT_EQ(answer->answer.result, 0u);
    return {answer->answer.outputs[0], answer->answer.outputs[1], answer->answer.outputs[2]};
  }
  uint32_t Get(uint32_t code) {
    const auto answer = Setter(Filter::kAWBBRGB, code, kChannel, {});
    // Checked before the output is used, since a refused command's first word would otherwise pass
    // for a reading; the code in the message tells which getter failed.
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
    // A grey of 100 divided by each gain is what the sensor would see under that light: gains of
    // 7104, 4096 and 9037 give about 57.7, 100 and 45.3.
    return scene::Scene::Bin(
        {100.0 * 4096 / gains[0], 100.0 * 4096 / gains[1], 100.0 * 4096 / gains[2]});
  }
  /// Scenario 8 up to the cool light's convergence.
  void ConvergeOnCool() {
    ASSERT_EQ(Setter(Filter::kAWBBRGB, kSchemeSet, kChannel, {1})->answer.result, 0u);
    Light(board::kCoolLight);
    // The flag is read before each step, so no frame is spent after the filter reports that it is
    // stable. Sixty frames are the limit for a filter that never settles.
    for (int frame = 0; frame < 60 && Get(kStableGet) != 1; ++frame) Next();
    ASSERT_EQ(Get(kStableGet), 1u);
  }
  std::array<int32_t, 9> Ccm() {
    const auto answer = Setter(Filter::kAWBBRGB, kCCMGet, kChannel, {});
    std::array<int32_t, 9> ccm{};
    // Coefficients are signed but travel in unsigned words. Each is first read as a plain 32-bit
    // word and then taken as signed, so negative ones survive.
    for (size_t i = 0; i < 9; ++i)
      ccm[i] = static_cast<int32_t>(uint32_t(answer->answer.outputs[i]));
    return ccm;
  }
  static void ExpectNear(const std::array<uint32_t, 3>& gains, const scene::Gains& truth,
                         double share) {
    // The tolerance is a share of each truth, not a fixed number: at 0.01 a red gain of 7104 may
    // be off by 71.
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
  // No scheme has been set in this test, so 2 is the one the filter starts with; the other
  // scenarios choose 1, the automatic one, by command.
  EXPECT_EQ(Get(kSchemeGet), 2u);
  EXPECT_EQ(PreCCMGains(), (std::array<uint32_t, 3>{truth.r, truth.g, truth.b}));
  // The same three gains stand at two places in the host's section, as 16-bit values in the order
  // red, green, blue.
  for (size_t offset : {12u, 140u}) {
    EXPECT_EQ(first.HostAWB<uint16_t>(offset), truth.r) << offset;
    EXPECT_EQ(first.HostAWB<uint16_t>(offset + 2), truth.g) << offset;
    EXPECT_EQ(first.HostAWB<uint16_t>(offset + 4), truth.b) << offset;
  }
  const q6isp::sAWBMetaData result = Result(first);
  // The gains scaled so that the largest becomes 4096, cut to whole numbers, with green twice:
  // 7104 x 4096 / 9037 = 3219 and 4096 x 4096 / 9037 = 1856. The divisor, 9037, is the gain ratio.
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
  // The first frame lands on the light directly; the limited speed shows only when the light
  // changes later.
  ExpectNear(PreCCMGains(), warm, 0.01);
  EXPECT_NEAR(Get(kCurrentCCTGet), 3754, 30);
  // Forty frames under the warm light in all, so that the walk below starts from a settled point.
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
    // x falls on the way from warm to cool. Frames that hardly move are passed over, and so is the
    // one that turns stable; every other step must be an eighth of a unit.
    if (!stable && last.x - now.x > 0.05) {
      EXPECT_NEAR(last.x - now.x, 0.125, 0.005) << "frame " << frames;
    }
    last = now;
  }
  EXPECT_TRUE(stable);
  ExpectNear(PreCCMGains(), cool, 0.01);
  // The walk stops at the first point within the x tolerance of the light's bin, the distance to
  // x(CCT + 100 K) held to [0.125, 0.5]: here one step short of D's 11.5, at 11.625 and 5,858 K.
  const double target = std::floor(scene::Scene::LightWhitePoint(scene_.light()).x) + 0.5;
  const double toleranceX = std::clamp(
      target - scene::Scene::WhitePointOfCct(std::round(scene::Scene::Cct(target)) + 100).x, 0.125,
      0.5);
  // Replays the walk from the centre of the warm light's bin: from 16.5 down to 11.625 is 4.875,
  // or 39 steps, which fits in the 45 frames allowed above. Eighths are exact in binary, so
  // repeated subtraction adds no rounding error.
  double settled =
      std::floor(scene::Scene::LightWhitePoint({board::kWarmLight.red, board::kWarmLight.blue}).x) +
      0.5;
  while (settled - target > toleranceX) settled -= 0.125;
  EXPECT_NEAR(PointOf(PreCCMGains()).x, settled, 0.01);
  EXPECT_NEAR(Get(kCurrentCCTGet), scene::Scene::Cct(settled), 1);
}

TEST_F(RigWhiteBalance, ManualColourTemperature) {  // Scenario 9.
  ConvergeOnCool();
  // Updates are suspended before the temperature is set, so the next frame keeps 3300 K instead of
  // starting back towards the light.
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kUpdateSuspend, kChannel, {})->answer.result, 0u);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kManualCCTSet, kChannel, {3300, 21})->answer.result, 0u);
  const FrameResult frame = Next();
  EXPECT_EQ(Get(kCurrentCCTGet), 3300u);
  const scene::WhitePoint point = scene::Scene::WhitePointOfCct(3300);
  const scene::Rgb closed = scene::Scene::GainsOf(point);
  // Compared first with the scene's closed form and then with fixed numbers, so that an error
  // shared by the filter and the scene model still shows.
  EXPECT_EQ(PreCCMGains(), (std::array<uint32_t, 3>{uint32_t(std::lround(closed.r)), 4096,
                                                    uint32_t(std::lround(closed.b))}));
  EXPECT_EQ(PreCCMGains(), (std::array<uint32_t, 3>{6382, 4096, 10088}));
  const q6isp::sAWBMetaData result = Result(frame);
  // The tag sent with the temperature comes back in the result, which shows which command the
  // frame obeyed. No manual gain was sent, so its tag stays empty.
  EXPECT_EQ(result.manualCCTTag, 21u);
  EXPECT_EQ(result.manualGainTag, kNoTag);
  EXPECT_EQ(result.updateSuspended, 1);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kUpdateResume, kChannel, {})->answer.result, 0u);
  const scene::Gains cool = scene::Scene::TruthGains(scene_.light());
  // The way back starts from the manual point, not from the cool light's earlier one, and runs at
  // the same eighth of a unit a frame.
  scene::WhitePoint last = PointOf(PreCCMGains());
  bool back = false;
  for (int n = 0; n < 60 && !back; ++n) {
    Next();
    const std::array<uint32_t, 3> gains = PreCCMGains();
    const scene::WhitePoint now = PointOf(gains);
    if (last.x - now.x > 0.05) EXPECT_NEAR(last.x - now.x, 0.125, 0.005) << n;
    last = now;
    // Arrival is judged by the gains themselves, red and blue within one per cent of the light's
    // truth, not by the stable flag.
    back = std::abs(double(gains[0]) - cool.r) <= cool.r * 0.01 &&
           std::abs(double(gains[2]) - cool.b) <= cool.b * 0.01;
  }
  EXPECT_TRUE(back);
}

TEST_F(RigWhiteBalance, SlaveCameraBlocks) {  // Scenario 10.
  // The session is set up before convergence, so the frame read below already fills the blocks of
  // the other cameras.
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kMultiCamSessionSet, kChannel, {6, 0, 0, 255, 255, 255, 255})
                ->answer.result,
            0u);
  ConvergeOnCool();
  const FrameResult frame = Next();
  const q6isp::sAWBMetaData result = Result(frame);
  const q6isp::sSlaveCameraAWBParam& block = result.slave[1];
  EXPECT_EQ(block.valid, 1);
  EXPECT_EQ(block.cameraIndex, 1u);
  // The default matching model maps the truth gains of D onto channel 1's module.
  EXPECT_NEAR(block.gain[0], 8461, 8461 * 0.01);
  EXPECT_EQ(block.gain[1], 4096u);
  EXPECT_NEAR(block.gain[2], 6287, 6287 * 0.01);
  // The block's white point must agree with its own gains. Green goes in as a plain 100 because
  // its gain is exactly 4096.
  const scene::WhitePoint slave =
      scene::Scene::Bin({100.0 * 4096 / block.gain[0], 100.0, 100.0 * 4096 / block.gain[2]});
  EXPECT_NEAR(block.colorRatioX, slave.x, 0.02);
  EXPECT_NEAR(block.colorRatioY, slave.y, 0.02);
  EXPECT_NEAR(block.colorRatioX, 11.92, 0.05);
  EXPECT_NEAR(block.colorRatioY, 21.88, 0.05);
  EXPECT_NEAR(block.cct, 5827, 30);
  EXPECT_EQ(result.slave[4].valid, 0);
  // Algorithm control hands channel 0's block to channel 1's frame, and channel 4's to none.
  moduleSeesMatchedLight_ = true;
  // Filter mask 0 runs no filter on channel 1, so whatever white balance its metadata holds was
  // handed over from the channel named last.
  const FrameResult slaveFrame = Step(1, 0, kChannel);
  EXPECT_TRUE(slaveFrame.answer().posted & posted::kSlave);
  EXPECT_EQ(slaveFrame.answer().slaveResult, 1);
  EXPECT_EQ(q6isp::LoadAWBFrameInputs(*slaveFrame.MetaData()).slaveAWBValid, 1);
  const FrameResult other = Step(1, 0, 4);
  EXPECT_EQ(other.answer().slaveResult, 0);
  EXPECT_EQ(q6isp::LoadAWBFrameInputs(*other.MetaData()).slaveAWBValid, 0);
}

// Needs neither the board nor the image: it checks the reference matrix that the next test
// multiplies by.
TEST(ColourSpaces, Bt709ToDisplayP3AsPublished) {
  // The matrix as colour-management references print it, to four places (their D65 is rounded
  // otherwise, which moves the fourth place).
  const std::array<double, 9> published{0.8225, 0.1774, 0.0000, 0.0332, 0.9669,
                                        0.0000, 0.0171, 0.0724, 0.9108};
  const std::array<double, 9> t = Bt709ToDisplayP3();
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(t[i], published[i], 5e-4) << i;
  // Each row adds up to 1, so white stays white in the new colour space.
  for (size_t row = 0; row < 3; ++row)
    EXPECT_NEAR(t[3 * row] + t[3 * row + 1] + t[3 * row + 2], 1, 1e-9);
}

TEST_F(RigWhiteBalance, TheMatrixInDisplayP3) {  // Scenario 12.
  ConvergeOnCool();
  // Read before the colour space changes, because afterwards the getter returns the converted
  // matrix and the reference would be lost.
  const std::array<int32_t, 9> camera = Ccm();
  for (size_t row = 0; row < 3; ++row) {
    // In Q12 a row sum of 4096 is 1.0, which keeps grey grey. The slack of 2 allows for rounding
    // three coefficients separately.
    EXPECT_NEAR(camera[3 * row] + camera[3 * row + 1] + camera[3 * row + 2], 4096, 2) << row;
  }
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kRgbColorspaceSet, kChannel, {1})->answer.result, 0u);
  const FrameResult frame = Next();
  const std::array<double, 9> t = Bt709ToDisplayP3();
  std::array<int32_t, 9> expected{};
  for (size_t r = 0; r < 3; ++r) {
    for (size_t c = 0; c < 3; ++c) {
      double sum = 0;
      // The conversion stands on the left, as it acts on colours that the camera matrix has
      // already produced. Swapping the factors would give another matrix.
      for (size_t k = 0; k < 3; ++k) sum += t[3 * r + k] * camera[3 * k + c];
      // Rounded once, after the whole sum, and capped at 16383, just under 4.0 in Q12.
      expected[3 * r + c] = static_cast<int32_t>(std::min(std::round(sum), 16383.0));
    }
  }
  EXPECT_EQ(Ccm(), expected);
  // Nine signed 16-bit coefficients, row by row, from byte 24 to byte 41 of the host's section.
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(frame.HostAWB<int16_t>(24 + 2 * i), expected[i]) << i;
  ASSERT_EQ(Setter(Filter::kAWBBRGB, kPropertyWrite, kChannel, {1024, 1})->answer.result, 0u);
  FrameResult later = Next();
  // With the frame above this makes twenty. The matrix must come out the same at the end, so the
  // conversion is not applied again to its own result from frame to frame.
  for (int n = 1; n < 20; ++n) later = Next();
  EXPECT_EQ(Ccm(), expected);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(later.HostAWB<int16_t>(24 + 2 * i), expected[i]) << i;
}

}  // namespace
}  // namespace test3a
