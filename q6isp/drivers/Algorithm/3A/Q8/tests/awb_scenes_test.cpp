// The engine on modelled scenes, frame by frame, judged against the scene's truth and the closed
// forms of the fixture: grey world, the automatic scheme and its speed, manual colour
// temperature, a slave camera's matched white balance, and the matrix in another colour space.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"
#include "q6isp/drivers/Algorithm/3A/Q8/tests/awb_fixture.h"
#include "q6isp/wire/host_metadata_awb.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv,
                       double* b, const int* ldb, int* info);

namespace {
using namespace q6isp;
using awb_test::ColourSetup;

/// One engine on channel 0 of the rear filter, fed a frame at a time.
class Channel {
 public:
  Channel() : engine_("AWBBRGBDev", nullptr), meta_(awb_test::Frame()) {
    engine_.SensorCalBiasSet(16384, 16384, 16384, 16384);
    engine_.MinimalReset();
  }

  void Run(awb_test::Light light, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      stats_.Light(light);
      engine_.SetStats(stats_.Block(), nullptr);
      engine_.SetFlashStateForHistAWB(false, 0, 0, 0);
      engine_.SetFrameRateForHistAWB(7680);
      engine_.Process(meta_.get());
      record_ = sAWBMetaData{};
      host_ = wire::sCIspMetaDataSharedAWB{};
      engine_.GetMetaData(&record_, &host_);
    }
  }

  std::array<uint32_t, 3> Gains() const {
    std::array<uint32_t, 3> g{};
    engine_.GetPreCCMGain(&g[0], &g[1], &g[2]);
    return g;
  }
  bool Stable() const {
    bool stable = false;
    engine_.GetStability(&stable);
    return stable;
  }
  /// The white point that the reported gains stand for, by inverting the closed form.
  double ReportedX() const {
    const auto g = Gains();
    return InvertGains(g[0] / 4096.0, g[2] / 4096.0);
  }

  CAWBAFEQ8 engine_;
  awb_test::StatsFrame stats_;
  std::unique_ptr<sMetaData> meta_;
  sAWBMetaData record_{};
  wire::sCIspMetaDataSharedAWB host_{};

 private:
  static double InvertGains(double gR, double gB) {
    const ColourSetup s;
    const double p = 1 / (gR * s.wG);
    const double q = 1 / (gB * s.wG);
    const double t = (s.wR + s.wG + s.wB) / (1 + q * s.wB + p * s.wR);
    const double lr = std::log2(t * p) * 32 * 4096;
    const double lb = std::log2(t * q) * 32 * 4096;
    // lr = C1 c + C2 s, lb = C2 c − C1 s.
    const double det = s.cosine * s.cosine + s.sine * s.sine;
    const double c1 = (lr * s.cosine - lb * s.sine) / det;
    return s.scaleX / 65536 * (c1 + s.offX) - 16;
  }
};

std::array<uint32_t, 3> Truth(awb_test::Light light) {
  return {static_cast<uint32_t>(std::lround(4096 / light.rg)), 4096,
          static_cast<uint32_t>(std::lround(4096 / light.bg))};
}

void ExpectWithin(const std::array<uint32_t, 3>& got, const std::array<uint32_t, 3>& want,
                  double share) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], want[i] * share) << "channel " << i;
}

TEST(AWBScenes, GreyWorldMatchesTheScenesTruthFromTheFirstFrame) {
  Channel ch;
  EXPECT_EQ(ch.engine_.GetScheme(), kAWBSchemeGrayworld);
  ch.Run(awb_test::kWarm);
  const auto truth = Truth(awb_test::kWarm);
  EXPECT_EQ(ch.Gains(), truth);
  EXPECT_EQ(uint16_t{ch.host_.wbGain[0]}, truth[0]);
  EXPECT_EQ(uint16_t{ch.host_.wbGain[2]}, truth[2]);
  EXPECT_EQ(uint16_t{ch.host_.grayWorldGain[0]}, truth[0]);
  EXPECT_EQ(uint16_t{ch.host_.grayWorldGain[2]}, truth[2]);
  // Normalised by the largest over the smallest calibrated gain.
  const uint32_t ratio = (truth[2] << 12) / 4096;
  EXPECT_EQ(uint16_t{ch.record_.gainRatio}, ratio);
  EXPECT_EQ(uint16_t{ch.record_.normalizedGain[0]}, (truth[0] << 12) / ratio);
  EXPECT_EQ(uint16_t{ch.record_.normalizedGain[1]}, (4096u << 12) / ratio);
  EXPECT_EQ(uint16_t{ch.record_.normalizedGain[3]}, 4096u);
  EXPECT_EQ(uint16_t{ch.host_.stable}, 1);
  EXPECT_TRUE(ch.Stable());
  // The white point from whole-entry logarithms of the rounded means, rotated in float.
  const ColourSetup s;
  const double r = 57.657, g = 100, b = 45.325;
  const double luma = (s.wR * r + s.wG * g + s.wB * b) / 4096;
  const auto lut = [](double v) {
    return std::min(255.0, std::round(32 * std::log2(std::round(v))));
  };
  const double dR = lut(r) - lut(luma);
  const double dB = lut(b) - lut(luma);
  const double x = 0.25 * ((dR * s.cosine - dB * s.sine) / 4096 + s.offX) - 16;
  EXPECT_NEAR(ch.engine_.CurrentWP().x, x, 1e-4);
  const auto cct = static_cast<uint32_t>(std::lround(awb_test::CCTOf(x)));
  EXPECT_EQ(ch.engine_.CurrentCCTGet(), cct);
  EXPECT_EQ(uint32_t{ch.host_.cct}, cct);
  EXPECT_EQ(cct, 3759u);
}

/// The automatic scheme converged on the warm light, then moved to the cool one.
class AutomaticScheme : public ::testing::Test {
 protected:
  void SetUp() override {
    ch.engine_.SetScheme(kAWBSchemeAutomatic);
    ch.engine_.MinimalReset();
    ch.Run(awb_test::kWarm);
    ExpectWithin(ch.Gains(), Truth(awb_test::kWarm), 0.01);
    EXPECT_NEAR(ch.engine_.CurrentCCTGet(), 3754, 30);
    ch.Run(awb_test::kWarm, 39);
  }

  /// Frames until the white point settles on the cool light; each moves 0.125 bins in x.
  int SettleOnCool(int limit) {
    double x = ch.ReportedX();
    for (int frame = 1; frame <= limit; ++frame) {
      ch.Run(awb_test::kCool);
      const double now = ch.ReportedX();
      if (ch.Stable()) return frame;
      EXPECT_NEAR(x - now, 0.125, 0.005) << "frame " << frame;
      x = now;
    }
    return limit + 1;
  }

  Channel ch;
};

TEST_F(AutomaticScheme, MovesAtMostOneEighthOfABinAFrameAndSettlesOnTheNewLight) {
  const int frames = SettleOnCool(45);
  EXPECT_LE(frames, 45);
  ExpectWithin(ch.Gains(), Truth(awb_test::kCool), 0.01);
  // The walk stops inside the tolerance window, one step short of the light's white point.
  const double x = ch.engine_.CurrentWP().x;
  EXPECT_NEAR(x, 11.625, 1e-3);
  EXPECT_EQ(ch.engine_.CurrentCCTGet(), static_cast<uint32_t>(std::lround(awb_test::CCTOf(x))));
}

TEST_F(AutomaticScheme, ManualColourTemperatureWhileSuspendedThenBackToAutomatic) {
  SettleOnCool(45);
  ch.engine_.Suspend(true);
  ch.engine_.SetManualCCT(3300, 21);
  ch.Run(awb_test::kCool);
  EXPECT_EQ(ch.engine_.CurrentCCTGet(), 3300u);
  // The white point of 3,300 K by the default table, linear in reciprocal temperature.
  const double t = (1e6 / 3300 - 1e6 / 3192) / (1e6 / 3721 - 1e6 / 3192);
  const double x = (4808 + (4255 - 4808) * t) / 256;
  const double y = (4803 + (4808 - 4803) * t) / 256;
  double gR;
  double gB;
  awb_test::GainsOfWhitePoint(ColourSetup{}, x, y, &gR, &gB);
  const std::array<uint32_t, 3> want = {static_cast<uint32_t>(std::lround(gR * 4096)), 4096,
                                        static_cast<uint32_t>(std::lround(gB * 4096))};
  EXPECT_EQ(ch.Gains(), want);
  EXPECT_EQ(uint32_t{ch.record_.manualCCTTag}, 21u);
  EXPECT_EQ(uint32_t{ch.record_.manualGainTag}, CAWBAFE::kNoTag);

  ch.engine_.Suspend(false);
  // y steps while it lies beyond its tolerance, which at D's colour temperature c (above 4,000 K)
  // is 0.125 t + 0.25 (1 - t) with t = (c - 4000) / 2500; within it y takes the estimate at once.
  const double targetY = 18.5;
  const double c = std::round(awb_test::CCTOf(11.5));
  const double share = (c - 4000) / 2500;
  const double toleranceY = 0.125 * share + 0.25 * (1 - share);
  double last = ch.engine_.CurrentWP().x;
  double lastY = ch.engine_.CurrentWP().y;
  for (int frame = 0; frame < 60; ++frame) {
    ch.Run(awb_test::kCool);
    if (ch.Stable()) break;
    EXPECT_NEAR(last - ch.engine_.CurrentWP().x, 0.125, 1e-4);
    const double wantY = lastY - targetY > toleranceY ? lastY - 0.125 : targetY;
    EXPECT_NEAR(ch.engine_.CurrentWP().y, wantY, 1e-4) << "frame " << frame;
    last = ch.engine_.CurrentWP().x;
    lastY = ch.engine_.CurrentWP().y;
  }
  ExpectWithin(ch.Gains(), Truth(awb_test::kCool), 0.01);
}

/// The master's gains mapped onto another module by the default matching model.
std::array<uint32_t, 3> MatchedGains(const std::array<uint32_t, 3>& m) {
  const auto term = [](int64_t g, int64_t a) { return (2048 + g * a) >> 12; };
  const auto channel = [&](int64_t a0, int64_t a1, int64_t a2) {
    const int64_t sum = a0 + term(m[0], a1) + term(m[2], a2);
    return static_cast<uint32_t>(std::clamp<int64_t>((sum + 8) >> 4, 2048, 65535));
  };
  return {channel(7761, 56417, -317), m[1], channel(21081, -2348, 53785)};
}

constexpr awb_test::CCTEntry kSlaveX2CCT[8] = {
    {5724, 4833, 2500}, {5322, 4833, 2762}, {4772, 4841, 3192}, {4247, 4846, 3721},
    {3786, 4846, 4327}, {3405, 4841, 4997}, {3090, 4838, 5724}, {2834, 4833, 6500}};

/// The bin of gains under C0, with exact logarithms and the luma in place of green.
void BinOfGainsUnderC0(const std::array<uint32_t, 3>& gains, double* x, double* y) {
  const ColourSetup s;
  const double m = 200.0 * std::min({gains[0], gains[1], gains[2]});
  const double r = m / gains[0], g = m / gains[1], b = m / gains[2];
  const double luma = std::min(255.0, (s.wR * r + s.wG * g + s.wB * b) / (s.wR + s.wG + s.wB));
  const auto log = [](double v) { return 32 * std::log2(v); };
  const double u = log(r) - log(luma);
  const double v = log(b) - log(luma);
  *x = s.scaleX / 65536 * ((u * s.cosine - v * s.sine) / 4096 + s.offX - 1048576 / s.scaleX);
  *y = s.scaleY / 65536 * ((v * s.cosine + u * s.sine) / 4096 + s.offY - 1048576 / s.scaleY);
}

TEST_F(AutomaticScheme, MatchesASlaveCameraToThisOne) {
  SettleOnCool(45);
  SensorConfigAWBParams slave{};
  std::fill_n(slave.sensorCalBias, 4, uint16_t{16384});
  slave.fileVersion[0] = 74049;
  slave.colorConfig = slaveCameraColorConfigDefault;
  sSlaveCameraAWBParam block{};
  wire::sCIspMetaDataSharedAWB host{};
  ch.engine_.ProcessMatchSlaveAWB(1, slave, block, &host);

  const auto want = MatchedGains(ch.Gains());
  EXPECT_EQ(MatchedGains(Truth(awb_test::kCool)), (std::array<uint32_t, 3>{8461, 4096, 6287}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(uint32_t{block.gain[i]}, want[i]);
  EXPECT_EQ(block.valid, 1);
  EXPECT_EQ(uint64_t{block.cameraIndex}, 1u);
  double x;
  double y;
  BinOfGainsUnderC0(want, &x, &y);
  EXPECT_NEAR(float{block.colorRatioX}, x, 1e-3);
  EXPECT_NEAR(float{block.colorRatioY}, y, 1e-3);
  // At the light's own gains the slave's white point lies near (11.92, 21.88).
  double xTruth;
  double yTruth;
  BinOfGainsUnderC0(MatchedGains(Truth(awb_test::kCool)), &xTruth, &yTruth);
  EXPECT_NEAR(xTruth, 11.92, 0.01);
  EXPECT_NEAR(yTruth, 21.88, 0.01);
  EXPECT_NEAR(awb_test::CCTOf(xTruth, kSlaveX2CCT), 5827, 1);
  EXPECT_EQ(uint32_t{block.cct},
            static_cast<uint32_t>(std::lround(awb_test::CCTOf(x, kSlaveX2CCT))));
  EXPECT_EQ(host.slaveCount, 1);
  EXPECT_EQ(host.slaveCameraIndex[0], 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(uint32_t{host.slave[0].gain[i]}, want[i]);
}

/// The linear BT.709-to-Display-P3 conversion from the published primaries and the D65 white.
std::array<double, 9> Bt709ToP3() {
  const auto toXYZ = [](const double(&p)[3][2]) {
    const double w[3] = {0.3127 / 0.3290, 1.0, (1 - 0.3127 - 0.3290) / 0.3290};
    double m[9];  // column-major for LAPACK: column k is primary k's XYZ
    for (int k = 0; k < 3; ++k) {
      m[3 * k] = p[k][0] / p[k][1];
      m[3 * k + 1] = 1;
      m[3 * k + 2] = (1 - p[k][0] - p[k][1]) / p[k][1];
    }
    double a[9];
    std::copy_n(m, 9, a);
    double sVec[3] = {w[0], w[1], w[2]};
    const int n = 3, one = 1;
    int pivots[3];
    int info = 0;
    dgesv_(&n, &one, a, &n, pivots, sVec, &n, &info);
    std::array<double, 9> out{};  // row-major
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) out[3 * r + c] = m[3 * c + r] * sVec[c];
    }
    return out;
  };
  const double bt709[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
  const double p3[3][2] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
  const auto a = toXYZ(bt709);
  const auto b = toXYZ(p3);
  // T = B⁻¹ A: solve B T = A, column by column (LAPACK column-major).
  double bColumn[9];
  double aColumn[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      bColumn[3 * c + r] = b[3 * r + c];
      aColumn[3 * c + r] = a[3 * r + c];
    }
  }
  const int n = 3;
  int pivots[3];
  int info = 0;
  dgesv_(&n, &n, bColumn, &n, pivots, aColumn, &n, &info);
  std::array<double, 9> t{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t[3 * r + c] = aColumn[3 * c + r];
  }
  return t;
}

TEST_F(AutomaticScheme, MatrixInDisplayP3AndNotConvertedAgainOnFrozenFrames) {
  SettleOnCool(45);
  int32_t m[9];
  ch.engine_.GetCCM(m);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[3 * r] + m[3 * r + 1] + m[3 * r + 2], 4096, 2);

  ch.engine_.SetRgbColorspace(kAWBColorspaceDisplayP3);
  ch.Run(awb_test::kCool);
  const auto t = Bt709ToP3();
  int32_t want[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += t[3 * r + k] * m[3 * k + c];
      want[3 * r + c] = std::min<int32_t>(static_cast<int32_t>(std::round(v)), 16383);
    }
  }
  int32_t got[9];
  ch.engine_.GetCCM(got);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(got[k], want[k], 1) << k;
    EXPECT_EQ(int16_t{ch.host_.ccm[k]}, got[k]);
  }
  // Frozen after start-up: the engine computes nothing, and the reported matrix stays put.
  ch.engine_.PropertyWrite(1024, 1);
  ch.Run(awb_test::kCool, 20);
  int32_t later[9];
  ch.engine_.GetCCM(later);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(later[k], got[k]) << k;
    EXPECT_EQ(int16_t{ch.host_.ccm[k]}, got[k]) << k;
    EXPECT_EQ(int16_t{ch.record_.ccm[k]}, got[k]) << k;
  }
}

}  // namespace

namespace {

/// The one-frame white point x (× 256) of a digital-flash frame at `lux`, after start-up.
int OneFrameX(uint16_t lux) {
  q6isp::CAWBAFEQ8 engine("AWBBRGBDev", nullptr);
  engine.SetScheme(q6isp::kAWBSchemeAutomatic);
  engine.MinimalReset();
  awb_test::StatsFrame stats;
  auto meta = awb_test::Frame(lux);
  q6isp::sAWBFrameInputs in = q6isp::LoadAWBFrameInputs(*meta);
  in.digitalFlash = 1;
  q6isp::StoreAWBFrameInputs(*meta, in);
  q6isp::sAWBMetaData record{};
  q6isp::wire::sCIspMetaDataSharedAWB host{};
  for (int i = 0; i < 20; ++i) {
    stats.Light(awb_test::kWarm);
    engine.SetStats(stats.Block(), nullptr);
    engine.Process(meta.get());
    engine.GetMetaData(&record, &host);
  }
  EXPECT_EQ(record.oneFrameValid, 1);
  EXPECT_EQ(host.oneFrameValid, 1);
  return int16_t{host.oneFrameX};
}

TEST(AWBDigitalFlash, BrightFramesKeepTheSearchsPointDarkOnesTakeTheFlashEstimate) {
  EXPECT_EQ(OneFrameX(10), 16.5 * 256);
  EXPECT_EQ(OneFrameX(400), 16.5 * 256);
  // In darkness the flash estimate draws x toward the flash's lower colour temperature.
  EXPECT_GT(OneFrameX(0), 16.5 * 256 + 64);
}

}  // namespace
