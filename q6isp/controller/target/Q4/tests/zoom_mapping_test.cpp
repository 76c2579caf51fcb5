// The zoom split against its closed form, worked out here from the channel's sizes, and the
// branches' edges: clamping and residual, the direct branch's region, sensor-crop granularity,
// kept sensor crops and the cascaded back end.
#include "q6isp/controller/target/Q4/zoom_mapping.h"

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q4/tests/rect_expect.h"

namespace q6isp {
namespace {

using geometry_test::ExpectNormalized;
using geometry_test::ExpectRect;
using geometry_test::N;
using geometry_test::R;

/// Channel 0 of the board after 0x0900 {0, 0, 4000, 3000}, 0x0901 2000 × 1500, a 960 × 720 main
/// output and 0x0801 {0, 0, 2000, 1500}: the limits are those 0x080F answers.
struct ZoomFixture : ::testing::Test {
  ZoomFixture() {
    g.sensorImageSize[0] = 4000;
    g.sensorImageSize[1] = 3000;
    g.sensorSize[0] = 4000;
    g.sensorSize[1] = 3000;
    g.fsclEnable = true;
    g.fsclOutputSize[0] = 2000;
    g.fsclOutputSize[1] = 1500;
    g.fes1xCrop = R(0, 0, 4000, 3000);
    g.fesCrop = g.fes1xCrop;
    g.outputEnable[0] = true;
    g.bes1xCrop[0] = R(0, 0, 2000, 1500);
    g.bes1xCrop[1] = R(0, 0, 2000, 1500);
    g.besCrop[0] = g.bes1xCrop[0];
    g.besCrop[1] = g.bes1xCrop[1];
    max = {.fesH = 2048,
           .fesV = 2048,
           .bes0H = 2133,
           .bes1H = 1024,
           .bes0V = 2133,
           .bes1V = 1024,
           .total = 4266,
           .total0 = 4266,
           .total1 = 2048,
           .fesMin = 2048};
    output[0] = {960, 720};
    output[1] = {640, 480};
  }

  sZoomMapping Map(uint16_t zoom, bool recompute = false) {
    sZoomMapping out{};
    const ZoomMapInputs in{g, max, {output[0], output[1], output[2]}, direct, limit};
    MapZoom(in, zoom, recompute, g.cropOption, g.sensorImageSize[0], g.sensorImageSize[1], &out);
    return out;
  }

  sDSCZoomGeometry g{};
  sMaxZoomFactor max{};
  wire::sRectSize output[3] = {};
  bool direct = false;
  uint16_t limitZoom = 0;
  SensorCropLimit cropLimit;
  /// The tuning parameters' query: records the zoom it was asked for.
  SensorCropLimit Limit(uint16_t zoom) {
    limitZoom = zoom;
    return cropLimit;
  }
  struct Query {
    ZoomFixture* fixture;
    SensorCropLimit operator()(uint16_t zoom) const { return fixture->Limit(zoom); }
  } limit{this};
};

TEST_F(ZoomFixture, ThreePointFiveSplitsBetweenTheScalers) {
  const sZoomMapping m = Map(3584);
  ExpectRect(m.sensorCrop, 0, 0, 4000, 3000);
  ExpectRect(m.frontEndCrop, 0, 0, 4000, 3000);
  ExpectRect(m.fesCrop, 1000, 750, 2000, 1500);
  ExpectRect(m.besCrop[0], 429, 322, 1142, 856);
  EXPECT_EQ(m.residual[0], 1024);
  EXPECT_EQ(limitZoom, 3584);
}

// The FSCL branch without sensor or front-end cropping, worked out from the sizes for every zoom:
// the FSCL takes up to fesH, the back end the quotient up to bes0H, each crop centred on its 1x.
TEST_F(ZoomFixture, FsclBranchFollowsTheClosedForm) {
  for (uint32_t z = 1024; z <= 6000; z += 37) {
    const uint32_t zc = std::min<uint32_t>(z, 4266);
    const uint32_t fes = std::min<uint32_t>(zc, 2048);
    const uint32_t bes = std::min<uint32_t>(zc * 1024 / fes, 2133);
    const uint32_t fsclW = std::max<uint32_t>(4000 * 1024 / fes / 2 * 2, 2000);
    const uint32_t fsclH = std::max<uint32_t>(3000 * 1024 / fes / 2 * 2, 1500);
    const uint32_t besW = std::max<uint32_t>(2000 * 1024 / bes / 2 * 2, 960);
    const uint32_t besH = std::max<uint32_t>(1500 * 1024 / bes / 2 * 2, 720);
    const uint64_t residual = (uint64_t{z} << 20) / (uint64_t{bes} * fes);
    SCOPED_TRACE(z);
    const sZoomMapping m = Map(static_cast<uint16_t>(z));
    ExpectRect(m.fesCrop, (4000 - fsclW) / 2, (3000 - fsclH) / 2, fsclW, fsclH);
    ExpectRect(m.besCrop[0], (2000 - besW) / 2, (1500 - besH) / 2, besW, besH);
    EXPECT_EQ(m.residual[0], residual);
  }
}

// 4096 against a total of 2048: the product of the factors needs 64 bits for the residual.
TEST_F(ZoomFixture, ZoomBeyondTheTotalLeavesItAsResidual) {
  max.total = max.total0 = 2048;
  max.bes0H = max.bes0V = 1024;
  const sZoomMapping m = Map(4096);
  EXPECT_EQ(m.residual[0], 2048);
  ExpectRect(m.besCrop[0], 0, 0, 2000, 1500);
  ExpectRect(m.fesCrop, 1000, 750, 2000, 1500);
}

TEST_F(ZoomFixture, ZeroZoomDividesToNothing) {
  const sZoomMapping m = Map(0);
  EXPECT_EQ(m.residual[0], 0);
  EXPECT_EQ(uint32_t{m.fesCrop.width}, 2000u);  // the FSCL output is the least
}

TEST_F(ZoomFixture, SensorCropsAtItsGranularityAndKeepsHeightsInFours) {
  g.cropOption.sensorCropEnable = true;
  g.cropOption.sensorAlignH = 64;
  g.cropOption.sensorAlignV = 16;
  cropLimit = {.h = 0xFFFF, .v = 700};
  const sZoomMapping m = Map(3584);
  // FSCL crop {1000, 750}: 1000 down to 64 is 960; 750 is cut to the limit 700, down to 16 is 688.
  ExpectRect(m.sensorCrop, 960, 688, 4000 - 2 * 960, 3000 - 2 * 688);
  EXPECT_EQ(uint32_t{m.sensorCrop.height} % 4, 0u);
  ExpectRect(m.fesCrop, 40, 62, 2000, 1500);
}

TEST_F(ZoomFixture, CropOriginBelowTheGranularityLeavesTheSensorWhole) {
  g.cropOption.sensorCropEnable = true;
  g.cropOption.sensorAlignV = 1024;  // FSCL crop y 750 lies below it
  const sZoomMapping m = Map(3584);
  ExpectRect(m.sensorCrop, 0, 0, 4000, 3000);
}

TEST_F(ZoomFixture, KeptSensorCropIsReusedUnlessRecomputed) {
  g.cropOption.sensorCropEnable = true;
  g.cropOption.sensorAlignH = 8;
  g.cropOption.sensorAlignV = 8;
  g.cropOption.keepSensorCrop = true;
  g.sensorCrop = R(200, 100, 3600, 2800);
  ExpectRect(Map(3584).sensorCrop, 200, 100, 3600, 2800);
  // Recomputing maps at 1x: the FSCL crop is the whole image and its origin 0 is below 8.
  const sZoomMapping again = Map(3584, true);
  ExpectRect(again.sensorCrop, 0, 0, 4000, 3000);
  EXPECT_EQ(again.residual[0], 1024);
}

TEST_F(ZoomFixture, FrontEndCropsAroundTheFsclCrop) {
  g.cropOption.frontEndCropEnable = true;
  g.cropOption.frontEndAlignH = 256;
  g.cropOption.frontEndAlignV = 128;
  const sZoomMapping m = Map(3584);
  // x 1000 → 768, leaving 232; the right edge 2232 rounds up to 2304. y 750 → 640, 110; 1610 →
  // 1664.
  ExpectRect(m.frontEndCrop, 768, 640, 2304, 1664);
  ExpectRect(m.fesCrop, 232, 110, 2000, 1500);
  g.lensShadingMode = 1;  // no vertical front-end crop then
  ExpectRect(Map(3584).frontEndCrop, 768, 0, 2304, 3000);
}

/// No FSCL: the back-end 1x crops lie in sensor pixels.
struct DirectFixture : ZoomFixture {
  DirectFixture() {
    direct = true;
    g.fsclEnable = false;
    g.bes1xCrop[0] = R(0, 0, 4000, 3000);
    g.bes1xCrop[1] = R(1000, 750, 2000, 1500);
    max = {.fesH = 1024,
           .fesV = 1024,
           .bes0H = 4096,
           .bes1H = 4096,
           .bes0V = 4096,
           .bes1V = 4096,
           .total = 4096,
           .total0 = 4096,
           .total1 = 4096,
           .fesMin = 1024};
  }
};

TEST_F(DirectFixture, OneXKeepsTheOneXCrops) {
  const sZoomMapping m = Map(1024);
  ExpectRect(m.besCrop[0], 0, 0, 4000, 3000);
  ExpectRect(m.sensorCrop, 0, 0, 4000, 3000);
  ExpectRect(m.fesCrop, 0, 0, 4000, 3000);
}

TEST_F(DirectFixture, SmallRegionGrowsToTheLeastAndSetsTheCrops) {
  g.bes1xCrop[0] = R(1800, 1400, 400, 200);
  output[0] = {200, 100};
  g.cropOption = {.sensorCropEnable = true,
                  .frontEndCropEnable = true,
                  .sensorAlignH = 16,
                  .sensorAlignV = 16,
                  .frontEndAlignH = 32,
                  .frontEndAlignV = 32};
  const sZoomMapping m = Map(2048);
  // Output 0 at 2x: {1900, 1450, 200, 100}; grown to 1088 × 832 about its centre: {1456, 1084}.
  // Sensor: 1456 → 1456, width max(4000 - 2912, 1088); 1084 → 1072, height max(3000 - 2144, 832).
  ExpectRect(m.sensorCrop, 1456, 1072, 1088, 856);
  // The region is then {0, 12} inside it: too near for a front-end crop.
  ExpectRect(m.frontEndCrop, 0, 0, 1088, 856);
  ExpectRect(m.fesCrop, 0, 0, 1088, 856);
  ExpectRect(m.besCrop[0], 1900 - 1456, 1450 - 1072, 200, 100);
}

// Two outputs on either side: the region holds both far edges.
TEST_F(DirectFixture, RegionHoldsEveryEnabledOutput) {
  g.outputEnable[1] = true;
  g.bes1xCrop[0] = R(2000, 1000, 1500, 1200);
  g.bes1xCrop[1] = R(200, 400, 1200, 900);
  output[0] = {1500, 1200};
  output[1] = {1200, 900};
  g.cropOption = {.sensorCropEnable = true, .sensorAlignH = 100, .sensorAlignV = 100};
  const sZoomMapping m = Map(1024);
  // Union {200, 400} to {3500, 2200}: sensor x 200, width max(3600, 3300); y 400, 2200 - 400.
  ExpectRect(m.sensorCrop, 200, 400, 3600, 2200);
  ExpectRect(m.besCrop[0], 1800, 600, 1500, 1200);
  ExpectRect(m.besCrop[1], 0, 0, 1200, 900);
}

TEST_F(DirectFixture, YccCropAlignsInTheFrontEnd) {
  g.yccCropEnable = true;
  g.yccCropAlign = true;
  g.yccCrop = R(1045, 777, 640, 480);
  g.cropOption = {.sensorCropEnable = true, .sensorAlignH = 4, .sensorAlignV = 4};
  const sZoomMapping m = Map(1024);
  ExpectRect(m.yccCrop, 1024, 776, 640, 480);
}

/// Per output, with a cascaded back end: the auxiliary output is cut from the main output's stage.
TEST_F(ZoomFixture, CascadedBackEndRewritesTheFactors) {
  g.cascadeOutputs = true;
  g.outputEnable[1] = true;
  g.bes1xCrop[1] = R(0, 0, 2000, 1500);
  max.bes1H = max.bes1V = 2133;
  max.total1 = 4266;
  uint16_t zoom[3] = {2048, 3072, 1024};
  sZoomMapping m{};
  const ZoomMapInputs in{g, max, {output[0], output[1], output[2]}, direct, limit};
  MapPerOutputZoom(in, zoom, false, g.cropOption, 4000, 3000, &m);
  // FSCL 2048 (the smaller of 2048 and 3072); back end 1024 and 1536.
  // Stage 1 crop at min(1024, 1536): the 1x crop {0, 0, 2000, 1500}, scale sH = 1024.
  // Main: r = 1024; stage 960 × 720, window whole. Aux: a = 1536, p = 2000,
  // e = round(2000 / 960 · 2000 · 960 / 2000) = 2000; crop 2000 · 1024 / 1536 = 1333 → 1332.
  ExpectRect(m.besCrop[0], 0, 0, 2000, 1500);
  EXPECT_EQ(uint32_t{m.stageSize[0].width}, 960u);
  ExpectRect(m.stageWindow[0], 0, 0, 960, 720);
  ExpectRect(m.besCrop[1], 0, 0, 1332, 1000);
  EXPECT_EQ(m.residual[0], 1024);
  EXPECT_EQ(m.residual[1], 1024);
  EXPECT_EQ(limitZoom, 2048);
}

TEST_F(ZoomFixture, PerOutputClampsInPlace) {
  uint16_t zoom[3] = {9000, 1024, 1024};
  sZoomMapping m{};
  const ZoomMapInputs in{g, max, {output[0], output[1], output[2]}, direct, limit};
  MapPerOutputZoom(in, zoom, false, g.cropOption, 4000, 3000, &m);
  EXPECT_EQ(zoom[0], 4266);
  g.cropOption.keepSensorCrop = true;
  MapPerOutputZoom(in, zoom, true, g.cropOption, 4000, 3000, &m);
  EXPECT_EQ(zoom[0], 1024);
  ExpectRect(m.fesCrop, 0, 0, 4000, 3000);
}

}  // namespace
}  // namespace q6isp
