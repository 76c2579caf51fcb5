// White balance on the modelled scene, through the host's protocol: grey world from the first
// frame, the automatic scheme and how fast it follows a new light, manual colour temperature, a
// slave camera matched to channel 0, and the colour matrix in Display P3. Every expected value
// is the scene's truth or a closed form computed here.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "q6isp/common/awb_frame_inputs.h"
#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/3A/awb_commands.h"
#include "q6isp/filters/Algorithm/3A/sAWBMetaData.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv,
                       double* b, const int* ldb, int* info);

namespace test3a {
namespace {

constexpr uint32_t kWhiteBalanceOnly = 2;
constexpr scene::Ratios kWarm{board::kWarmLight.red, board::kWarmLight.blue};
constexpr scene::Ratios kCool{board::kCoolLight.red, board::kCoolLight.blue};

class WhiteBalance : public ThreeAScenario {
 protected:
  void SetUp() override {
    Boot();
    // Green 100 at the sensor's starting exposure.
    scene_.DivisorSet(double(board::kSensorS.startIntegration) / 100);
    scene_.LightSet(kWarm);
  }

  FrameResult Frame(uint32_t channel = 0, uint32_t master = kNoMaster) {
    FrameResult result = Step(channel, kWhiteBalanceOnly, master);
    EXPECT_TRUE(result.answer().posted & posted::kAWB0);
    return result;
  }
  uint32_t Get(uint32_t code, size_t word = 0, uint32_t channel = 0) {
    const auto answer = Setter(Filter::kAWBBRGB, code, channel, {});
    EXPECT_EQ(answer->answer.result, 0u) << code;
    return answer->answer.outputs[word];
  }
  std::array<uint32_t, 3> PreCCMGain() {
    const auto answer = Setter(Filter::kAWBBRGB, kAWBPreCCMGainGet, 0, {});
    return {answer->answer.outputs[0], answer->answer.outputs[1], answer->answer.outputs[2]};
  }
  std::array<int32_t, 9> CCM() {
    const auto answer = Setter(Filter::kAWBBRGB, kAWBCCMGet, 0, {});
    std::array<int32_t, 9> m{};
    for (int k = 0; k < 9; ++k) m[k] = static_cast<int32_t>(uint32_t{answer->answer.outputs[k]});
    return m;
  }
  static q6isp::sAWBMetaData Result(const FrameResult& frame) {
    q6isp::sAWBMetaData record;
    std::memcpy(&record, frame.answer().awbResult, sizeof record);
    return record;
  }
  static std::array<uint32_t, 3> Truth(scene::Ratios light) {
    const scene::Gains g = scene::Scene::TruthGains(light);
    return {g.r, g.g, g.b};
  }
  static void ExpectWithin(const std::array<uint32_t, 3>& got, const std::array<uint32_t, 3>& want,
                           double share) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], want[i] * share) << "gain " << i;
  }
  /// The white point x that reported gains stand for, inverting the engine's closed form.
  static double XOfGains(uint32_t r, uint32_t b) {
    double lo = 0;
    double hi = 32;
    // GainsOf's red gain falls as x rises along y = the light's; bisect on it.
    const double y = scene::Scene::LightWhitePoint(kCool).y;
    for (int i = 0; i < 60; ++i) {
      const double mid = (lo + hi) / 2;
      (scene::Scene::GainsOf({mid, y}).r > r ? lo : hi) = mid;
    }
    (void)b;
    return (lo + hi) / 2;
  }

  /// The white point of reported gains, by the chroma mapping of their inverses.
  static scene::WhitePoint WhitePointOfGains(const std::array<uint32_t, 3>& g) {
    const double m = 200.0 * std::min({g[0], g[1], g[2]});
    return scene::Scene::Bin({m / g[0], m / g[1], m / g[2]});
  }

  /// The automatic scheme from a channel start, converged on W, then on D.
  void ConvergeAutomaticOnCool() {
    EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeSet, 0, {1})->answer.result, 0u);
    EXPECT_EQ(Setter(Filter::kAWBBRGB, kAMFReset, 0, {})->answer.result, 0u);
    for (int i = 0; i < 40; ++i) Frame();
    scene_.LightSet(kCool);
    for (int i = 0; i < 45 && !(i > 0 && Get(kAWBStableGet) == 1); ++i) Frame();
  }
};

TEST_F(WhiteBalance, GreyWorldGivesTheLightsGainsFromTheFirstFrame) {
  EXPECT_EQ(Get(kAWBSchemeGet), 2u);
  const FrameResult frame = Frame();
  const auto truth = Truth(kWarm);
  EXPECT_EQ(PreCCMGain(), truth);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frame.HostAWB<uint16_t>(12 + 2 * i), truth[i]);
    EXPECT_EQ(frame.HostAWB<uint16_t>(140 + 2 * i), truth[i]);
  }
  const q6isp::sAWBMetaData record = Result(frame);
  const uint32_t ratio = (truth[2] << 12) / truth[1];
  EXPECT_EQ(ratio, 9037u);
  EXPECT_EQ(uint16_t{record.gainRatio}, ratio);
  // R, Gr, Gb, B over the ratio: (3,219, 1,856, 1,856, 4,096).
  const uint32_t normalised[4] = {(truth[0] << 12) / ratio, (truth[1] << 12) / ratio,
                                  (truth[1] << 12) / ratio, (truth[2] << 12) / ratio};
  EXPECT_EQ(normalised[0], 3219u);
  EXPECT_EQ(normalised[1], 1856u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(uint16_t{record.normalizedGain[i]}, normalised[i]) << i;
  EXPECT_EQ(frame.HostAWB<uint16_t>(4), 1);
  EXPECT_EQ(Get(kAWBStableGet), 1u);
  // The grey-world white point rounds the means into the logarithm table, then rotates in float.
  const double luma = (930 * 57.657 + 2759 * 100.0 + 407 * 45.325) / 4096;
  const auto log = [](double v) { return std::round(32 * std::log2(std::round(v))); };
  const double dR = log(57.657) - log(luma);
  const double dB = log(45.325) - log(luma);
  const double x = 0.25 * ((dR * 2402 - dB * 3318) / 4096 + 117) - 16;
  const double y = ((dB * 2402 + dR * 3318) / 4096 + 66) - 16;
  EXPECT_NEAR(x, 16.484, 5e-4);
  EXPECT_NEAR(y, 18.413, 5e-4);
  const auto cct = static_cast<uint32_t>(std::lround(scene::Scene::Cct(x)));
  EXPECT_EQ(cct, 3759u);
  EXPECT_EQ(frame.HostAWB<uint32_t>(8), cct);
  EXPECT_EQ(Get(kAWBCurrentCCTGet), cct);
}

/// Channel 0 in a multi-camera group skips only frames older than the last it took: the first is
/// taken wherever the capture line's count stands, and the count's wrap is no step back.
TEST_F(WhiteBalance, MultiCameraChannelRunsAcrossTheWrapOfTheFrameNumber) {
  ASSERT_EQ(Setter(Filter::kAWBBRGB, 0, 0, {0, 1, 0}, 1, SetterKind::kMasks)->answer.result, 0u);
  frameNumberOffset_ = 0xFF'FFFE;
  Frame();
  EXPECT_EQ(PreCCMGain(), Truth(kWarm));
  Frame();
  scene_.LightSet(kCool);
  Frame();  // number 0
  EXPECT_EQ(PreCCMGain(), Truth(kCool));
}

TEST_F(WhiteBalance, AutomaticSchemeFollowsANewLightAnEighthOfABinAFrame) {
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBSchemeSet, 0, {1})->answer.result, 0u);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAMFReset, 0, {})->answer.result, 0u);
  Frame();
  ExpectWithin(PreCCMGain(), Truth(kWarm), 0.01);
  EXPECT_NEAR(Get(kAWBCurrentCCTGet), scene::Scene::Cct(scene::Scene::LightWhitePoint(kWarm).x),
              30);
  for (int i = 1; i < 40; ++i) Frame();
  scene_.LightSet(kCool);
  double x = XOfGains(PreCCMGain()[0], PreCCMGain()[2]);
  int frames = 0;
  while (frames < 45) {
    Frame();
    ++frames;
    if (Get(kAWBStableGet) == 1) break;
    const double now = XOfGains(PreCCMGain()[0], PreCCMGain()[2]);
    EXPECT_NEAR(x - now, 0.125, 0.005) << "frame " << frames;
    x = now;
  }
  EXPECT_LT(frames, 45);
  ExpectWithin(PreCCMGain(), Truth(kCool), 0.01);
  // The walk stops at the first point within the x tolerance of the light's bin: the distance to
  // x(CCT + 100 K), held to [0.125, 0.5]. From W's bin that is one step short of D's.
  const double target = std::floor(scene::Scene::LightWhitePoint(kCool).x) + 0.5;
  const double toleranceX = std::clamp(
      target - scene::Scene::WhitePointOfCct(std::round(scene::Scene::Cct(target)) + 100).x, 0.125,
      0.5);
  double settled = std::floor(scene::Scene::LightWhitePoint(kWarm).x) + 0.5;
  while (settled - target > toleranceX) settled -= 0.125;
  EXPECT_NEAR(settled, target + 0.125, 1e-9);
  EXPECT_NEAR(XOfGains(PreCCMGain()[0], PreCCMGain()[2]), settled, 0.01);
  EXPECT_NEAR(Get(kAWBCurrentCCTGet), scene::Scene::Cct(settled), 1);
}

TEST_F(WhiteBalance, ManualColourTemperatureHoldsUntilResumed) {
  ConvergeAutomaticOnCool();
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAMFUpdateSuspend, 0, {})->answer.result, 0u);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBManualCCTSet, 0, {3300, 21})->answer.result, 0u);
  const FrameResult frame = Frame();
  EXPECT_EQ(Get(kAWBCurrentCCTGet), 3300u);
  const scene::Rgb gains = scene::Scene::GainsOf(scene::Scene::WhitePointOfCct(3300));
  const std::array<uint32_t, 3> want = {static_cast<uint32_t>(std::lround(gains.r)), 4096,
                                        static_cast<uint32_t>(std::lround(gains.b))};
  EXPECT_EQ(PreCCMGain(), want);
  const q6isp::sAWBMetaData record = Result(frame);
  EXPECT_EQ(uint32_t{record.manualCCTTag}, 21u);
  EXPECT_EQ(uint32_t{record.manualGainTag}, 0xDEADBEEFu);
  EXPECT_EQ(record.updateSuspended, 1);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAMFUpdateResume, 0, {})->answer.result, 0u);
  // From the manual point x walks back an eighth of a bin a frame; y takes a step and then
  // reaches its target, where it stays.
  scene::WhitePoint previous = scene::Scene::WhitePointOfCct(3300);
  const double targetY = scene::Scene::LightWhitePoint(kCool).y;
  int frames = 0;
  for (; frames < 60; ++frames) {
    Frame();
    const scene::WhitePoint now = WhitePointOfGains(PreCCMGain());
    if (Get(kAWBStableGet) == 1) break;
    EXPECT_NEAR(previous.x - now.x, 0.125, 0.005) << "frame " << frames;
    if (frames == 0) {
      EXPECT_NEAR(previous.y - now.y, 0.125, 0.005);
    } else {
      EXPECT_NEAR(now.y, targetY, 0.01) << "frame " << frames;
    }
    previous = now;
  }
  EXPECT_LT(frames, 60);
  ExpectWithin(PreCCMGain(), Truth(kCool), 0.01);
}

TEST_F(WhiteBalance, ASlaveCameraGetsChannelZerosWhiteBalanceMatchedToItsModule) {
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBMultiCamSessionSet, 0, {6, 0, 0, 255, 255, 255, 255})
                ->answer.result,
            0u);
  ConvergeAutomaticOnCool();
  const FrameResult master = Frame(0);
  const q6isp::sAWBMetaData record = Result(master);
  const auto gains = PreCCMGain();
  // The default matching model, with arithmetic shifts of the signed products.
  const auto term = [](int64_t g, int64_t a) { return (2048 + g * a) >> 12; };
  const auto match = [&](const std::array<uint32_t, 3>& g) {
    const auto one = [&](int64_t a0, int64_t a1, int64_t a2) {
      return uint32_t(
          std::clamp<int64_t>((a0 + term(g[0], a1) + term(g[2], a2) + 8) >> 4, 2048, 65535));
    };
    return std::array<uint32_t, 3>{one(7761, 56417, -317), g[1], one(21081, -2348, 53785)};
  };
  // At D's truth the model gives what channel 1's module sees.
  EXPECT_EQ(match(Truth(kCool)), (std::array<uint32_t, 3>{8461, 4096, 6287}));
  const std::array<uint32_t, 3> want = match(gains);
  const q6isp::sSlaveCameraAWBParam& block = record.slave[1];
  for (int i = 0; i < 3; ++i) EXPECT_EQ(uint32_t{block.gain[i]}, want[i]) << i;
  EXPECT_EQ(block.valid, 1);
  EXPECT_EQ(uint64_t{block.cameraIndex}, 1u);
  // Its bin under C0 with exact logarithms.
  const double m = 200.0 * std::min({want[0], want[1], want[2]});
  const scene::WhitePoint point = scene::Scene::Bin({m / want[0], m / want[1], m / want[2]});
  EXPECT_NEAR(float{block.colorRatioX}, point.x, 1e-3);
  EXPECT_NEAR(float{block.colorRatioY}, point.y, 1e-3);
  // Its temperature by channel 1's table, the built-in slave configuration's.
  EXPECT_NEAR(uint32_t{block.cct}, scene::Scene::SlaveCct(point.x), 1);
  EXPECT_EQ(record.slave[4].valid, 0);
  EXPECT_EQ(master.HostAWB<uint8_t>(572), 1);
  EXPECT_EQ(master.HostAWB<uint8_t>(573), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(master.HostAWB<uint32_t>(576 + 8 + 4 * i), want[i]) << i;
  // Algorithm control hands the block to channel 1's frame, and nothing to channel 4's.
  const FrameResult slave = Frame(1, 0);
  EXPECT_EQ(int32_t{slave.answer().slaveResult}, 1);
  const q6isp::sAWBFrameInputs in = q6isp::LoadAWBFrameInputs(*slave.MetaData());
  EXPECT_EQ(in.slaveAWBValid, 1);
  EXPECT_EQ(uint32_t{in.masterGain[0]}, want[0]);
  EXPECT_EQ(uint32_t{in.masterGain[1]}, want[1]);
  EXPECT_EQ(uint32_t{in.masterGain[3]}, want[2]);
  EXPECT_EQ(uint32_t{in.masterCCT}, uint32_t{block.cct});
  const FrameResult other = Frame(4, 0);
  EXPECT_EQ(int32_t{other.answer().slaveResult}, 0);
  EXPECT_EQ(q6isp::LoadAWBFrameInputs(*other.MetaData()).slaveAWBValid, 0);
}

/// The linear BT.709-to-Display-P3 matrix from the published primaries and D65.
std::array<double, 9> Bt709ToP3() {
  const auto toXYZ = [](const double(&p)[3][2]) {
    double m[9];  // column-major, column k the XYZ of primary k
    for (int k = 0; k < 3; ++k) {
      m[3 * k] = p[k][0] / p[k][1];
      m[3 * k + 1] = 1;
      m[3 * k + 2] = (1 - p[k][0] - p[k][1]) / p[k][1];
    }
    double a[9];
    std::copy_n(m, 9, a);
    double s[3] = {0.3127 / 0.3290, 1.0, (1 - 0.3127 - 0.3290) / 0.3290};
    const int n = 3, one = 1;
    int pivots[3], info = 0;
    dgesv_(&n, &one, a, &n, pivots, s, &n, &info);
    for (int k = 0; k < 3; ++k) {
      for (int r = 0; r < 3; ++r) m[3 * k + r] *= s[k];
    }
    std::array<double, 9> out{};
    std::copy_n(m, 9, out.begin());
    return out;  // column-major
  };
  const double bt709[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
  const double p3[3][2] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
  auto b = toXYZ(p3);
  auto a = toXYZ(bt709);
  const int n = 3;
  int pivots[3], info = 0;
  dgesv_(&n, &n, b.data(), &n, pivots, a.data(), &n, &info);
  std::array<double, 9> t{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t[3 * r + c] = a[3 * c + r];
  }
  return t;
}

TEST_F(WhiteBalance, ColourMatrixInDisplayP3StaysPutOnFrozenFrames) {
  ConvergeAutomaticOnCool();
  const auto m = CCM();
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[3 * r] + m[3 * r + 1] + m[3 * r + 2], 4096, 2);
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAWBRgbColorspaceSet, 0, {1})->answer.result, 0u);
  FrameResult frame = Frame();
  const auto t = Bt709ToP3();
  std::array<int32_t, 9> want{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += t[3 * r + k] * m[3 * k + c];
      want[3 * r + c] = std::min<int32_t>(int32_t(std::round(v)), 16383);
    }
  }
  const auto converted = CCM();
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(converted[k], want[k]) << k;
    EXPECT_EQ(frame.HostAWB<int16_t>(24 + 2 * k), converted[k]) << k;
  }
  EXPECT_EQ(Setter(Filter::kAWBBRGB, kAMFPropertyWrite, 0, {1024, 1}, 1, SetterKind::kProperty)
                ->answer.result,
            0u);
  for (int i = 0; i < 20; ++i) frame = Frame();
  EXPECT_EQ(CCM(), converted);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(frame.HostAWB<int16_t>(24 + 2 * k), converted[k]) << k;
}

}  // namespace
}  // namespace test3a
