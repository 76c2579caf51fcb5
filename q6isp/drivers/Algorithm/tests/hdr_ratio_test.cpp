// The HDR exposure-ratio engine: the lux cap, the pinned ratio, the property clamps, hold, and
// the AE-bias ladder.
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/CAEHdrExposureRatio.h"

namespace {

// Drives one exposure-ratio engine frame by frame on made-up statistics and checks what it
// reports. Each frame first hands the histogram and tone curve to the engine, then lets it process
// the metadata. The engine lives as long as the fixture, so ratio, hold and ladder step carry over
// from frame to frame, and a test changes the inputs or properties between frames.
struct Ratio {
  Ratio()
      : drv(std::make_unique<CAEHdrExposureRatio>("HDR", nullptr)), meta(new q6isp::sMetaData{}) {
    meta->toneShading.statisticsSize[0] = 100;
    meta->toneShading.statisticsSize[1] = 1;
  }
  ~Ratio() { delete meta; }
  sAEHDRExposureOutputMeta Frame() {
    sAEHDRExposureOutputMeta out{};
    drv->BuildEndHist(&stats, &curve);
    drv->Process(meta, &out);
    return out;
  }
  /// Every pixel in the top bin, and a curve that clips it.
  void AllClipped() {
    // The 100 counts a channel match the 100 x 1 statistics size set in the constructor, so the
    // whole image counts as clipped.
    stats = {};
    stats.r[255] = stats.g[255] = stats.b[255] = 100;
    for (auto& entry : curve.curve) entry = 65535;
  }
  std::unique_ptr<CAEHdrExposureRatio> drv;
  q6isp::sMetaData* meta;
  sRGBHistStats stats{};
  sToneCurveMetaData curve{};
};

TEST(HdrExposureRatio, LuxCapLowersTheRatioOnePercentAFrame) {
  Ratio r;
  r.meta->toneShading.sceneLux = 750;        // cap 1 + 250 x 7 / 500 = 4.5
  r.meta->toneShading.exposureGainE = 1280;  // 5.0
  float expected = 5.0f;
  for (int frame = 0; frame < 5; ++frame) {
    const sAEHDRExposureOutputMeta out = r.Frame();
    expected *= 0.99f;
    EXPECT_FLOAT_EQ(r.drv->RatioGet(), expected);
    // The output carries 8 fractional bits, truncated: after one frame 4.95 x 256 = 1267.2 gives
    // 1267.
    EXPECT_EQ(out.value, static_cast<uint16_t>(expected * 256.0f));
    EXPECT_EQ(out.mode, 1u);
  }
  // From 5.0 the ratio first falls under 4.5 at frame 11 (5 x 0.99^11 = 4.477). The lower bound of
  // 4.4 shows that it stops there: 25 steps in a row would reach 3.89.
  for (int frame = 0; frame < 20; ++frame) r.Frame();
  EXPECT_LE(r.drv->RatioGet(), 4.5f);
  EXPECT_GT(r.drv->RatioGet(), 4.4f);
}

TEST(HdrExposureRatio, EqualLimitsPinTheRatio) {
  Ratio r;
  r.drv->PropertyWrite(CAEHdrExposureRatio::kPropMinRatio, 3 * 256);
  r.drv->PropertyWrite(CAEHdrExposureRatio::kPropMaxRatio, 3 * 256);
  r.meta->toneShading.exposureGainE = 1280;
  // Both the requested 5.0 and a fully clipped image push against the pin, yet the score stays 0.
  r.AllClipped();
  for (int frame = 0; frame < 3; ++frame) {
    const sAEHDRExposureOutputMeta out = r.Frame();
    EXPECT_EQ(out.value, 3 * 256);
    EXPECT_EQ(out.smoothedScore, 0);
  }
}

TEST(HdrExposureRatio, MinimumAboveMaximumBecomesTheMaximum) {
  Ratio r;
  r.drv->PropertyWrite(CAEHdrExposureRatio::kPropMaxRatio, 4 * 256);
  r.drv->PropertyWrite(CAEHdrExposureRatio::kPropMinRatio, 6 * 256);
  r.meta->toneShading.exposureGainE = 256;
  r.Frame();
  EXPECT_FLOAT_EQ(r.drv->RatioGet(), 4.0f);
  unsigned value = 0;
  r.drv->PropertyRead(CAEHdrExposureRatio::kPropRatioRead, &value);
  EXPECT_EQ(value, 4u * 256);
}

TEST(HdrExposureRatio, HoldReportsTheLastValue) {
  Ratio r;
  r.meta->toneShading.exposureGainE = 512;
  r.meta->toneShading.sceneLux = 2000;
  const sAEHDRExposureOutputMeta first = r.Frame();
  // The value written is 0 and hold still comes on: the property's number is the switch.
  r.drv->PropertyWrite(CAEHdrExposureRatio::kPropHoldOn, 0);
  r.AllClipped();
  const sAEHDRExposureOutputMeta held = r.Frame();
  EXPECT_EQ(held.hold, 1);
  EXPECT_EQ(held.value, first.value);
  EXPECT_EQ(held.changed, 0);
}

TEST(HdrExposureRatio, BiasLadderContinuesFromTheRequestedStep) {
  Ratio r;
  r.drv->PropertyWrite(CAEHdrExposureRatio::kPropMode, CAEHdrExposureRatio::kModeAEBias);
  r.meta->toneShading.exposureGainD = 512;  // 2.0, ladder step 8
  r.AllClipped();                           // score above the threshold: one step up
  const sAEHDRExposureOutputMeta out = r.Frame();
  EXPECT_EQ(out.mode, 0u);
  EXPECT_EQ(r.drv->LadderIndexGet(), 9);
  // One step up from 2.0 is a factor of about 2^(1/8).
  EXPECT_FLOAT_EQ(r.drv->BiasGet(), 2.181f);
  EXPECT_EQ(out.changed, 1);
}

TEST(HdrExposureRatio, RatioModeAgainRestoresItsModel) {
  Ratio r;
  r.drv->PropertyWrite(CAEHdrExposureRatio::kPropMode, CAEHdrExposureRatio::kModeAEBias);
  // This frame runs under the bias model, so the checks below would catch a threshold or filter
  // weight left over from it.
  r.Frame();
  r.drv->PropertyWrite(CAEHdrExposureRatio::kPropMode, CAEHdrExposureRatio::kModeExposureRatio);
  r.meta->toneShading.exposureGainE = 256;
  const sAEHDRExposureOutputMeta out = r.Frame();
  EXPECT_EQ(out.threshold, static_cast<uint16_t>(0.36f * 256));
  EXPECT_EQ(out.iir, 128);
}

}  // namespace
