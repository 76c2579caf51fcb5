// The zoom update record and the statistics that follow a zoom: the field of view and grid
// worked out from the crops, the residual's output windows, and the cascade's stage records.
#include "q6isp/controller/target/Q4/zoom_update.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q4/tests/rect_expect.h"

namespace q6isp {
namespace {

using geometry_test::ExpectNormalized;
using geometry_test::ExpectRect;
using geometry_test::N;
using geometry_test::R;

// Block sizes are in pixels; margins and spans are in thousandths of the field of view, which is
// why the expected values below divide by 1000.
constexpr StatZoomSettings kGrid{.statBlockH = 16,
                                 .statBlockV = 16,
                                 .statMarginLeft = 50,
                                 .statMarginTop = 50,
                                 .statSpanH = 900,
                                 .statSpanV = 900};

// Channel 0 at 3.5x: FSCL crop {1000, 750, 2000, 1500} of 4000 × 3000 into 2000 × 1500, the main
// output's crop {429, 322, 1142, 856}.
TEST(StatZoom, FollowsTheMainCropIntoSensorPixels) {
  sDSCZoomGeometry g{};
  g.sensorSize[0] = 4000;
  g.sensorSize[1] = 3000;
  g.fsclOutputSize[0] = 2000;
  g.fsclOutputSize[1] = 1500;
  g.fesCrop = R(1000, 750, 2000, 1500);
  g.sensorCrop = R(0, 0, 4000, 3000);
  g.frontEndCrop = R(0, 0, 4000, 3000);
  const wire::sBTRect followed = R(429, 322, 1142, 856);
  const StatZoom s = ComputeStatZoom(g, followed, {960, 720}, kGrid);

  // Worked out apart: x = 2000 · 429 / 2000 + 1000; the window is 5 % in and 90 % wide, in
  // 16-pixel cells counted in fours.
  const int32_t x = 2000 * 429 / 2000 + 1000;
  const int32_t y = 1500 * 322 / 1500 + 750;
  const uint32_t w = 1142 * 2000 / 2000;
  const uint32_t h = 856 * 1500 / 1500;
  ExpectRect(s.fieldOfView, x, y, w, h);
  const int32_t X = static_cast<int32_t>(w * 50 / 1000) + x;
  const int32_t Y = static_cast<int32_t>(h * 50 / 1000) + y;
  // Dividing by 16 and then by 4 before multiplying back drops the remainder in whole groups of
  // four tiles: 1142 · 900 / 1000 = 1027, which is 64 tiles or 1024 pixels. Vertically 770 gives
  // 48 tiles or 768 pixels.
  const uint32_t nH = w * 900 / 1000 / 16 / 4 * 4;
  const uint32_t nV = h * 900 / 1000 / 16 / 4 * 4;
  EXPECT_EQ(s.tilesH, nH);
  EXPECT_EQ(s.tilesV, nV);
  ExpectRect(s.tileRegion, X, Y, nH * 16, nV * 16);
  // The histogram and thumbnail origins are rounded down to multiples of 4, so they can start
  // slightly before the tile region: here at 1484, 1112 against 1486, 1114.
  ExpectRect(s.histRegion, X / 4 * 4, Y / 4 * 4, nH * 16, nV * 16);
  // The thumbnail size is cut to whole 32 × 24 cells, and the column and row counts are that size
  // divided by the cell. 1024 × 768 already divides evenly into 32 × 32.
  ExpectRect(s.thumbnailRegion, X / 4 * 4, Y / 4 * 4, nH * 16 / 32 * 32, nV * 16 / 24 * 24);
  EXPECT_EQ(s.columns, nH * 16 / 32);
  EXPECT_EQ(s.rows, nV * 16 / 24);
  // The scenario's figures.
  ExpectRect(s.fieldOfView, 1429, 1072, 1142, 856);
  ExpectRect(s.tileRegion, 1486, 1114, 1024, 768);
  EXPECT_EQ(s.columns, 32);
  EXPECT_EQ(s.rows, 32);
}

TEST(StatZoom, SideBySideShiftsOnlyTheScaledTermAndStopsAtTheSensor) {
  sDSCZoomGeometry g{};
  g.sensorSize[0] = 2000;
  g.sensorSize[1] = 1000;
  g.sbsShift = 1;
  g.fsclOutputSize[0] = 1000;
  g.fsclOutputSize[1] = 1000;
  g.fesCrop = R(100, 0, 1000, 1000);
  g.sensorCrop = R(8, 4, 1984, 992);
  const StatZoom s = ComputeStatZoom(g, R(100, 100, 800, 800), {800, 800}, kGrid);
  // Horizontally only the scaled offset is doubled: 200, then the FES crop's 100 and the sensor
  // crop's 8 are added unshifted, giving 308. The width doubles from 800 to 1600, while the
  // vertical terms are not shifted: 100 + 0 + 4 = 104.
  ExpectRect(s.fieldOfView, (100 << 1) + 100 + 8, 104, 1600, 800);
  // 1600 · 0.9 = 1440 fits in 2000 - 388; the height 720 in 1000 - 144.
  EXPECT_EQ(uint32_t{s.tileRegion.width}, 1440u / 16 / 4 * 4 * 16);
  g.fsclOutputSize[0] = 0;  // a zero divisor gives 0
  EXPECT_EQ(
      uint32_t{ComputeStatZoom(g, R(100, 100, 800, 800), {800, 800}, kGrid).fieldOfView.width}, 0u);
}

// The factor is in 1024ths, so 2048 halves each side, and the last argument switches the shrink
// on. What is removed is split equally between the two sides: (960 - 480) / 2 = 240.
TEST(ResidualWindow, ShrinksAboutTheCentreOnlyWhenAsked) {
  const wire::sBTRect whole = R(0, 0, 960, 720);
  ExpectRect(ResidualWindow(whole, 2048, 0), 0, 0, 960, 720);
  ExpectRect(ResidualWindow(whole, 1024, 1), 0, 0, 960, 720);
  ExpectRect(ResidualWindow(whole, 2048, 1), 240, 180, 480, 360);
  // 960 / 1.5 = 640; 720 / 1.5 = 480; 3x gives 320 × 240.
  ExpectRect(ResidualWindow(whole, 1536, 1), 160, 120, 640, 480);
  // 1000 / (3000 / 1024) = 341.33: up to 342, even.
  ExpectRect(ResidualWindow(R(0, 0, 1000, 10), 3000, 1), 329, 3, 342, 4);
  // At nearly 64x a side of 4 would come to about 0.06 pixel; rounding up to an even number still
  // leaves 2, centred at 1.
  ExpectRect(ResidualWindow(R(0, 0, 4, 4), 0xFFFF, 1), 1, 1, 2, 2);
}

TEST(ZoomUpdate, CarriesTheMappingAndTheCascadeStages) {
  sDSCZoomGeometry g{};
  g.fsclOutputSize[0] = 2000;
  g.fsclOutputSize[1] = 1500;
  g.besCrop[2] = R(1, 2, 3, 4);
  g.extraCrop = R(5, 6, 7, 8);
  g.zoomFlagB = true;
  g.residualMode = 1;
  sZoomMapping m{};
  m.sensorCrop = R(0, 0, 4000, 3000);
  m.fesCrop = R(1000, 750, 2000, 1500);
  m.besCrop[0] = R(429, 322, 1142, 856);
  m.residual[0] = 1024;
  m.residual[1] = 2048;
  m.stageSize[0] = {960, 720};
  m.stageWindow[0] = R(0, 0, 960, 720);
  const wire::sBTRect windows[3] = {R(0, 0, 960, 720), R(0, 0, 640, 480), R(0, 0, 320, 240)};
  sZoomParam p{};
  FillZoomUpdate(g, m, windows, 2048, 1, &p);
  EXPECT_EQ(p.applySensorCrop, 1);
  EXPECT_EQ(p.applyFaceDetection, 0);
  EXPECT_EQ(p.applyCascadeSizes, 0);
  EXPECT_EQ(uint32_t{p.cascadeMode}, 0u);
  ExpectRect(p.fsclCrop, 1000, 750, 2000, 1500);
  EXPECT_EQ(uint32_t{p.fsclOutputWidth}, 2000u);
  // Only the geometry sets the third back-end crop and the extra crop here, whereas the FSCL crop
  // above is the mapping's FES crop.
  ExpectRect(p.besCrop[2], 1, 2, 3, 4);
  ExpectRect(p.extraCrop, 5, 6, 7, 8);
  // Output 0 has a residual of 1024 and keeps its whole window. Outputs 1 and 2 are halved about
  // their own centres, for instance 640 × 480 to 320 × 240 at 160, 120.
  ExpectRect(p.outputWindow[0], 0, 0, 960, 720);
  ExpectRect(p.outputWindow[1], 160, 120, 320, 240);
  ExpectRect(p.outputWindow[2], 80, 60, 160, 120);
  // The mapping does hold a stage window, yet the record's stays zero because the geometry has not
  // turned cascade outputs on.
  ExpectRect(p.cascadeWindow[0], 0, 0, 0, 0);
  EXPECT_EQ(p.zoomFlagB, 1);

  g.cascadeOutputs = true;
  sZoomParam c{};
  FillZoomUpdate(g, m, windows, 1024, 0, &c);
  EXPECT_EQ(c.applyCascadeSizes, 1);
  EXPECT_EQ(c.applyCascadeWindows, 1);
  EXPECT_EQ(uint32_t{c.cascadeMode}, 1u);
  EXPECT_EQ(uint32_t{c.cascadeSize[0].width}, 960u);
  // The mapping sets nothing for stage 2, so its 320 × 240 size and window come from the third
  // output window.
  EXPECT_EQ(uint32_t{c.cascadeSize[2].width}, 320u);
  ExpectRect(c.cascadeWindow[2], 0, 0, 320, 240);
}

}  // namespace
}  // namespace q6isp
