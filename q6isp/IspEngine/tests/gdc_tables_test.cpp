// The warp's distortion tables against closed forms. The lenses here have constant polynomials
// (only A0 and A8), so every radius moves by a fixed factor and the tables are linear in the index.
//
// Geometry: a 4000 x 3000 sensor, its centre 1000 x 750 cropped unscaled and put out whole. The
// optical centre is the sensor's, (499.5, 374.5) in the scaled frame.
#include "q6isp/IspEngine/driver/Q8/gdc_tables.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

sGdcMetaInfo CentreCrop() {
  sGdcMetaInfo meta{};
  meta.sensorWidth = 4000;
  meta.sensorHeight = 3000;
  meta.cropX = 1500;
  meta.cropY = 1125;
  meta.cropWidth = meta.scaledWidth = meta.secondCropWidth = meta.outWidth = 1000;
  meta.cropHeight = meta.scaledHeight = meta.secondCropHeight = meta.outHeight = 750;
  return meta;
}

sGdcCfg Lens(double d1, double d2, float strength) {
  sGdcCfg cfg{};
  cfg.coeffA[0] = d1;
  cfg.coeffA[8] = d2;
  cfg.pixelPitch = 1.0f;
  cfg.strength = strength;
  return cfg;
}

TEST(GdcTables, RadiusTableFollowsTheStrengthsTwoPaths) {
  // Rmax: the output centre to the sensor's corner, sqrt(1999.5^2 + 1499.5^2) = 2499.3, so the
  // step is ceil(2499.3 / 256) = 10.
  struct Case {
    const char* what;
    double d1, d2;
    float strength;
    double factor;  ///< input = output x factor.
  } cases[] = {
      {"no distortion", 0, 0, 0.5f, 1},
      {"strength 1.0: the second polynomial alone", 4, 1, 1.0f, 1 / 1.01},
      {"strength 0.99: both, the second at full strength", 4, 1, 0.99f,
       1 / (1 + 0.99f * 4 / 100.0) / 1.01},
  };
  for (const Case& c : cases) {
    const sGdcCfg cfg = Lens(c.d1, c.d2, c.strength);
    float in[gdc::kEntries], out[gdc::kEntries];
    gdc::RadiusTable(cfg, CentreCrop(), in, out);
    for (unsigned i : {0u, 1u, 100u, 255u}) {
      EXPECT_FLOAT_EQ(out[i], 10.0f * i) << c.what << " " << i;
      EXPECT_NEAR(in[i], 10.0 * i * c.factor, 1e-3) << c.what << " " << i;
    }
  }
}

TEST(GdcTables, CoprocessorTableIsTheInverseShiftScaled) {
  sGdcMetaInfo meta = CentreCrop();
  GDCHeader header{};
  GDCTable table{};
  gdc::CoprocessorTable(Lens(0, 1, 1.0f), meta, header, table);
  EXPECT_FLOAT_EQ(meta.centerX, 499.5f);
  EXPECT_EQ(header.centerX, 7992);  // 499.5 x 16
  EXPECT_EQ(header.centerY, 5992);
  // The area 1024 x 768: its far corner at 655.7 pixels, L = 16 x 655 = 10480 of 14 bits.
  EXPECT_EQ(header.radiusShift, 17);
  EXPECT_EQ(header.radiusStep, 8);
  EXPECT_EQ(header.valueStep, 8);
  // The step is 4 pixels and every radius comes from 1.01 x itself: e_i = 0.04 i, at most 10.2,
  // so the value shift is 19 - 4 = 15 and entry i is round(0.04 i x 2^11).
  EXPECT_EQ(header.valueShift, 15);
  for (unsigned i = 0; i < gdc::kEntries; ++i) {
    EXPECT_EQ(table.entry[i], std::lround(0.04 * i * 2048)) << i;
  }
}

TEST(GdcTables, NoDistortionGivesAZeroTable) {
  sGdcMetaInfo meta = CentreCrop();
  GDCHeader header{};
  GDCTable table{};
  std::memset(&table, 0x55, sizeof table);
  gdc::CoprocessorTable(Lens(0, 0, 1.0f), meta, header, table);
  for (int16_t entry : table.entry) EXPECT_EQ(entry, 0);
  EXPECT_EQ(header.valueShift, 19);
}

// A 64 x 64 picture: L = 16 x 45 = 720 has 10 bits, below 12, so the radius step is 0 and every
// table radius is 0. The table is zero, without the 0/0 of an empty interval.
TEST(GdcTables, ASmallPictureHasAZeroStepAndAZeroTable) {
  sGdcMetaInfo meta{};
  meta.sensorWidth = meta.cropWidth = meta.scaledWidth = meta.secondCropWidth = meta.outWidth = 64;
  meta.sensorHeight = meta.cropHeight = meta.scaledHeight = meta.secondCropHeight = meta.outHeight =
      64;
  GDCHeader header{};
  GDCTable table{};
  std::memset(&table, 0x55, sizeof table);
  gdc::CoprocessorTable(Lens(3, 2, 1.0f), meta, header, table);
  EXPECT_EQ(header.radiusShift, 13);
  for (int16_t entry : table.entry) EXPECT_EQ(entry, 0);
}

TEST(GdcTables, TwoPassesSplitTheOutputInWholeFours) {
  struct Case {
    uint32_t outWidth, left, right, rightIn;
    float pass1X;
  } cases[] = {
      // Unscaled: ratio 1, overlap max(32, 128) = 128, right input ceil32(right).
      {4000, 2000, 2000, 2016, 2016 - 2000 + 128 - 32},
      {4002, 1998, 2004, 2016, 2016 - 2004 + 128 - 32},
  };
  for (const Case& c : cases) {
    sGdcMetaInfo meta{};
    meta.secondCropX = 6;
    meta.secondCropY = 4;
    meta.secondCropWidth = meta.outWidth = c.outWidth;
    meta.secondCropHeight = meta.outHeight = 2000;
    meta.passes = 2;
    gdc::ScalerInfo(meta);
    EXPECT_EQ(meta.leftOutWidth, c.left) << c.outWidth;
    EXPECT_EQ(meta.rightOutWidth, c.right) << c.outWidth;
    EXPECT_EQ(meta.rightInputWidth, c.rightIn) << c.outWidth;
    EXPECT_EQ(meta.rightInputStart, c.outWidth - c.rightIn) << c.outWidth;
    EXPECT_EQ(meta.inputOverlap, 128u);
    EXPECT_EQ(meta.outputOverlap, 32u);
    EXPECT_FLOAT_EQ(meta.pass[0].x, 6);
    EXPECT_FLOAT_EQ(meta.pass[0].width, 32.0f + c.left);
    EXPECT_EQ(meta.pass[0].outWidth, c.left + 32);
    EXPECT_FLOAT_EQ(meta.pass[1].x, c.pass1X);
    EXPECT_FLOAT_EQ(meta.pass[1].width, 32.0f + c.right);
    EXPECT_EQ(meta.pass[1].outHeight, 2000u);
  }
}

TEST(GdcTables, TheStrengthLimitFollowsTheScaledSize) {
  struct Case {
    uint32_t width, height;
    float limit;
  } cases[] = {{1920, 1080, 0.75f}, {2304, 3000, 0.75f}, {4032, 2268, 0.6f}, {4032, 3024, 0.5f}};
  for (const Case& c : cases) {
    sGdcMetaInfo meta{};
    meta.scaledWidth = c.width;
    meta.scaledHeight = c.height;
    EXPECT_FLOAT_EQ(gdc::MaxStrength(meta), c.limit) << c.width << " x " << c.height;
  }
}

// Without distortion the four edge midpoints stay where they are: the margins are 0 and the
// valid rectangle is the output. A barrel lens pulls them inward by the same factor on both axes.
TEST(GdcTables, TheValidRectangleShrinksWithTheEdges) {
  sGdcMetaInfo meta = CentreCrop();
  gdc::ValidRect(Lens(0, 0, 1.0f), meta);
  EXPECT_EQ(meta.validMarginX, 0u);
  EXPECT_EQ(meta.validMarginY, 0u);
  EXPECT_EQ(meta.validWidth, 1000u);
  EXPECT_EQ(meta.validHeight, 750u);

  // D2 = -10 %: radii grow by 1 / 0.9, so the left midpoint (0, 374.5) moves outward and is
  // clamped to 0; D2 = +10 %: radii shrink to 1 / 1.1. Left: 499.5 - 499.5 / 1.1 = 45.4 -> 45 ->
  // 46; right: 499.5 + 499.5 / 1.1 = 953.6 -> 954, width even(954 - 46 + 1) = 908, so the margin
  // is max(46, 1000 - 908 - 46) = 46.
  gdc::ValidRect(Lens(0, 10, 1.0f), meta);
  EXPECT_EQ(meta.validMarginX, 46u);
  EXPECT_EQ(meta.validWidth, 1000u - 92);
  // Top: 374.5 - 374.5 / 1.1 = 34.05 -> 34; bottom 374.5 + 340.45 = 714.95 -> 715: even(682) =
  // 682, margin max(34, 750 - 682 - 34) = 34.
  EXPECT_EQ(meta.validMarginY, 34u);
  EXPECT_EQ(meta.validHeight, 750u - 68);
}

}  // namespace
