// The stabilisation core against closed forms: the output geometry of a 1280 × 720 stream cropped
// to 1152 × 648, the pure zoom about the principal point when there is no motion, the identity
// when the camera holds still, and the limit on a band's vertical skew.
#include "q6isp/drivers/VIS/gvs_core.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kW = 1280, kH = 720, kOutW = 1152, kOutH = 648;

/// The options that the video-stabilisation driver builds below 115 fps.
_sGVSOptionIn Options() {
  _sGVSOptionIn o{};
  o.reserved1 = 1;
  o.reserved3[1] = 1;
  o.marginLimiting = 1;
  o.reserved6[0] = 1;
  o.smoothingPercent = 80;
  o.noDelayLine = 1;
  o.pixelScale = 1.0f;
  o.samplesPerFrame = 6;
  o.rowStep = 32;
  o.reserved40 = 0xFFFFFFFF;
  o.inputWidth = kW;
  o.inputHeight = kH;
  o.marginFraction = 0.05f;
  o.outputSizeMode = 1;
  o.outputWidth = kOutW;
  o.outputHeight = kOutH;
  return o;
}

class GVSCore : public testing::Test {
 protected:
  void SetUp() override {
    const _sGVSOptionIn o = Options();
    ASSERT_EQ(GVSProessInitCore(core.get(), &o), 0);
    ASSERT_EQ(GVSProessInitCore2(core.get(), &o), 0);
    core->characterization.principalPointX = (kW - 1) / 2.0;
    core->characterization.principalPointY = (kH - 1) / 2.0;
    GVSInitHallContext(core.get());
  }

  /// One frame at `time` with `zoom`, the driver's default focal model at lens position 0.
  void Frame(double time, float zoom, const _sGVSMotionRecord* motion = nullptr,
             uint32_t count = 0) {
    GVSSetupValidInputRect(core.get(), 0, 0, kW, kH);
    GVSSetupParameters(core.get(), kW, kH, kOutW, kOutH);
    auto frame = std::make_unique<_sGVSFrameDesc>();
    frame->inputWidth = kW;
    frame->inputHeight = kH;
    frame->zoom = zoom;
    frame->characterization = core->characterization;
    frame->characterization.lensPositionKnee = 48.0f;
    frame->characterization.focalOffsetA1 = 2742.1f;
    frame->characterization.focalSlopeB1 = 0.9846f;
    frame->characterization.focalOffsetA2 = 2750.2f;
    frame->characterization.focalSlopeB2 = 0.7917f;
    frame->exposureTime = 0.01;
    frame->readoutUs = 20000;
    frame->totalRows = frame->sensorRows = frame->totalRowsDenominator = kH;
    frame->frameTime = time;
    frame->motionCount = count;
    for (uint32_t i = 0; i < count; ++i) frame->motion[i] = motion[i];
    GVSGetPicIn(frame.get(), picture.get());
    ASSERT_EQ(GVSProcessOneFrame(core.get(), picture.get(), warps.get()), 0);
  }

  void ExpectEveryWarp(const float (&want)[9], double tolerance) {
    for (uint32_t b = 0; b < core->warpsPerFrame; ++b) {
      for (int e = 0; e < 9; ++e) EXPECT_NEAR(warps[b][e], want[e], tolerance) << b << " " << e;
    }
  }

  std::unique_ptr<_sGVSStorageCore> core = std::make_unique<_sGVSStorageCore>();
  std::unique_ptr<_sGVSPicInData> picture = std::make_unique<_sGVSPicInData>();
  std::unique_ptr<GVSWarp[]> warps = std::make_unique<GVSWarp[]>(kGVSMaxWarps);
};

TEST_F(GVSCore, GeometryOfTheCroppedStream) {
  EXPECT_EQ(core->marginX, 64u);
  EXPECT_EQ(core->marginY, 36u);
  EXPECT_EQ(core->outputWidth, kOutW);
  EXPECT_EQ(core->outputRows, kOutH);
  EXPECT_EQ(core->warpsPerFrame, 21u);  // ceil(648 / 32).
  EXPECT_FLOAT_EQ(core->smoothing.panningScale, 64 * 0.5f / 10);
  const _sGVSOptionIn bad = [] {
    _sGVSOptionIn o = Options();
    o.samplesPerFrame = 7;
    return o;
  }();
  auto other = std::make_unique<_sGVSStorageCore>();
  EXPECT_EQ(GVSProessInitCore(other.get(), &bad), -1);
}

TEST_F(GVSCore, WithoutMotionEveryWarpIsThePureZoomAboutThePrincipalPoint) {
  const double s = 1.0 / 1.1;
  const float zoom[9] = {
      float(s), 0, float(639.5 * (1 - s)), 0, float(s), float(359.5 * (1 - s)), 0, 0, 1};
  Frame(1.0, 1.1f);
  ExpectEveryWarp(zoom, 1e-4);
  EXPECT_NEAR(warps[0][2], 58.136364, 1e-4);
  EXPECT_NEAR(warps[0][5], 32.681818, 1e-4);
  // Later frames with no motion within a second fall back to the same zoom.
  Frame(1.0 + 1 / 30.0, 1.1f);
  EXPECT_NE(core->transform.fallback, 0);
  ExpectEveryWarp(zoom, 1e-4);
}

TEST_F(GVSCore, AStillCameraWithoutZoomGivesTheIdentity) {
  _sGVSMotionRecord motion[40];
  for (uint32_t i = 0; i < 40; ++i) motion[i] = {{1, 0, 0, 0}, 0.9 + i * 0.005, 1};
  Frame(1.0, 0.0f, motion, 40);
  Frame(1.0 + 1 / 30.0, 0.0f);
  EXPECT_EQ(core->transform.fallback, 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ExpectEveryWarp(identity, 1e-5);
}

TEST(GVSCoreLimiter, ABandSkewedThirtyPixelsIsBroughtToTheTarget) {
  // Width 1920: limit 21, target 20.999. A vertical shear of 30 px across the band's ends.
  const float xa = 96, xb = 1823, row = 500;
  float m[9] = {1, 0, 0, 30.0f / (xb - xa), 1, 0, 0, 0, 1};
  bool limited = false;
  GVSLimitRowVerticalShift(0, 1079, row, xa, xb, m, &limited, 21.0f, 20.999f);
  EXPECT_TRUE(limited);
  const double va = m[3] * xa + m[4] * row + m[5], vb = m[3] * xb + m[4] * row + m[5];
  EXPECT_NEAR(vb - va, 20.999, 1e-3);
  // A band within the limit is left as it is.
  float small[9] = {1, 0, 0, 10.0f / (xb - xa), 1, 0, 0, 0, 1};
  GVSLimitRowVerticalShift(0, 1079, row, xa, xb, small, &limited, 21.0f, 20.999f);
  EXPECT_FALSE(limited);
  EXPECT_EQ(small[3], 10.0f / (xb - xa));
}

}  // namespace
