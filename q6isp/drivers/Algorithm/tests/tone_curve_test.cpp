// The tone-curve engine against closed forms: the linear curve through the BT.709 table, the
// log2 estimate, the lux tables and biases, the rate limits of the applied curve.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"

namespace {

using q6isp::wire::sCIspMetaDataSharedToneCurve;
using LuxTable = CToneCurveDrv::LuxTable;
using LuxBias = CToneCurveDrv::LuxBias;

/// Every bin holds `count` of R, G, B and luma between `first` and `last`.
sRGBHistStats Band(size_t first, size_t last, uint32_t count = 100) {
  // Value-initialisation leaves the bins outside the band at 0, and `last` is included, so Band(3,
  // 3, 7) fills one bin.
  sRGBHistStats stats{};
  for (size_t i = first; i <= last; ++i) {
    stats.r[i] = stats.g[i] = stats.b[i] = stats.luma[i] = count;
  }
  return stats;
}

// Each test builds its own driver and resets it, so no applied curve or lux table carries over
// from another test. The tests then keep one order for a frame: set parameters, BuildHistogram,
// Process, and last the getters or StateGet, which show what that Process left.
struct Engine {
  Engine() : drv(std::make_unique<CToneCurveDrv>("TCDev", nullptr)) { drv->Reset(); }
  std::unique_ptr<CToneCurveDrv> drv;
};

// A straight line through the base table isolates the final encoding: black 0, both slopes 256 and
// scale 256 leave nothing else to shape the curve.
TEST(ToneCurveEngine, LinearParametersGiveTheEncodedIdentity) {
  Engine e;
  // The second argument is the white weight, and 256 puts the white point at the top. The fourth
  // is the step limit of the scale, which comes back below as maxAdjustment.
  e.drv->SetCurveParam(0, 256, 256, 260, 256);
  e.drv->SetManualControl(true);
  const sRGBHistStats stats = Band(0, 255);
  e.drv->BuildHistogram(&stats, kHistSelLuma, false);
  // Process answers 1 when it rebuilt the curve and 0 when the applied curve already stood at its
  // target.
  ASSERT_EQ(e.drv->Process(100, 256), 1);
  sToneCurveMetaData record{};
  e.drv->GetMetaData(&record);
  // c[k] = 256 trunc((256k + 128) / 255), c[255] = 65535, through the BT.709 table.
  const std::pair<size_t, uint16_t> expected[] = {
      {0, 0}, {16, 14140}, {100, 40790}, {128, 46312}, {200, 57993}, {255, 65409}, {256, 0xFFFF}};
  for (auto [j, value] : expected) EXPECT_EQ(record.curve[j], value) << j;
  sCIspMetaDataSharedToneCurve host{};
  e.drv->GetHostMetaData(&host);
  EXPECT_EQ(host.changed, 1);
  EXPECT_EQ(host.black, 0);
  EXPECT_EQ(host.scale, 256);
  EXPECT_EQ(host.slope0, 256);
  EXPECT_EQ(host.slope1, 256);
  EXPECT_EQ(host.maxAdjustment, 260);
  // The same frame again asks for no move.
  e.drv->BuildHistogram(&stats, kHistSelLuma, false);
  EXPECT_EQ(e.drv->Process(100, 256), 0);
  // `host` still holds changed = 1 from the first frame, so the check below passes only if
  // GetHostMetaData writes the flag again for a frame without a move.
  e.drv->GetHostMetaData(&host);
  EXPECT_EQ(host.changed, 0);
}

// The table is scaled to 65280 = 255 x 256, not 65535, and rounded to nearest. Entry 4 lies on the
// linear part, 4 / 256 = 0.0156 < 0.018, and gives 4.5 x 0.015625 x 65280 = 4590; entry 5 is the
// first on the power part.
TEST(ToneCurveEngine, BaseGammaTableIsBt709) {
  for (size_t j = 0; j <= 256; ++j) {
    const double l = j / 256.0;
    const double v = l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
    EXPECT_EQ(CToneCurveDrv::baseGammaTable1[j], static_cast<uint16_t>(std::floor(65280 * v + 0.5)))
        << j;
  }
}

// The result is 16 log2(x), truncated: 3 gives 16 x 1.585 = 25, where a straight line between 2
// and 4 would give 24. Zero has no logarithm and answers 0 like 1. 1 << 20 answers 240 = 16 x 15
// rather than 320, so the scale does not extend past 16-bit input.
TEST(ToneCurveEngine, EstimateLog2) {
  const std::pair<unsigned, unsigned> cases[] = {
      {0, 0}, {1, 0}, {2, 16}, {4, 32}, {3, 25}, {256, 128}, {65535, 255}, {1u << 20, 240}};
  for (auto [x, expected] : cases) EXPECT_EQ(CToneCurveDrv::EstimateLog2(x), expected) << x;
}

// Lux values outside the table take the nearest end value, and those between two nodes are
// interpolated linearly. A bias acts either on the lux before the lookup or on the value after it;
// the scaling modes count 256 as 1.
TEST(ToneCurveEngine, LuxAdaptationTablesAndBiases) {
  const LuxTable table{.count = 3, .lux = {10, 100, 200}, .value = {40, 20, 32000}};
  const LuxBias none{};
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(table, none, 5), 40);
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(table, none, 250), 32000);
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(table, none, 55), 30);  // (40 * 45 + 20 * 45) / 90
  // With one node there is no interval to interpolate over, so its value answers for each lux.
  const LuxTable single{.count = 1, .lux = {100}, .value = {7}};
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(single, none, 0), 7);
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(single, none, 60000), 7);
  // 300 lux takes the last value, 32000, and adding 1000 would give 33000; the result saturates at
  // the int16 maximum instead of wrapping negative.
  const LuxBias addResult{.mode = q6isp::wire::kBiasAddResult, .value = 1000};
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(table, addResult, 300), 32767);
  // 10 + 45 = 55 lux, the interpolated case above.
  const LuxBias addLux{.mode = q6isp::wire::kBiasAddLux, .value = 45};
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(table, addLux, 10), 30);
  // 100 x 512 / 256 = 200 lux, exactly the last node.
  const LuxBias scaleLux{.mode = q6isp::wire::kBiasScaleLux, .value = 512};
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(table, scaleLux, 100), 32000);
  // 5 lux takes the first value, and 40 x 128 / 256 = 20.
  const LuxBias scaleResult{.mode = q6isp::wire::kBiasScaleResult, .value = 128};
  EXPECT_EQ(CToneCurveDrv::LuxAdaptation(table, scaleResult, 5), 20);
}

// A refused table must leave the stored one untouched, so the test reads it before and after the
// bad calls.
TEST(ToneCurveEngine, LuxTableCountsOutsideOneToEightAreRefused) {
  Engine e;
  LuxTable before{};
  LuxBias bias{};
  ASSERT_TRUE(e.drv->GetLuxAdaptationTable(TONE_CURVE_PARAM_BLACKLEVEL, &before, &bias));
  for (uint16_t count : {0, 9, 255}) {
    const LuxTable bad{.count = count, .lux = {0, 1, 2}, .value = {5, 6, 7}};
    EXPECT_FALSE(e.drv->SetLuxAdaptationTable(TONE_CURVE_PARAM_BLACKLEVEL, &bad, &bias));
  }
  const LuxTable good{.count = 1, .lux = {0}, .value = {9}};
  // Here the table is valid and only the parameter number is out of range, which must also be
  // refused.
  EXPECT_FALSE(e.drv->SetLuxAdaptationTable(static_cast<eToneCurveParam>(5), &good, &bias));
  LuxTable after{};
  ASSERT_TRUE(e.drv->GetLuxAdaptationTable(TONE_CURVE_PARAM_BLACKLEVEL, &after, &bias));
  EXPECT_EQ(after.count, before.count);
  // The bad tables carry 7 in this place, so a copy made before the count check would show here.
  EXPECT_EQ(after.value[2], 16);
  // The same table and bias are accepted for a valid parameter, so the refusals above came from
  // the count and the parameter alone.
  EXPECT_TRUE(e.drv->SetLuxAdaptationTable(TONE_CURVE_PARAM_BLACKLEVEL, &good, &bias));
}

TEST(ToneCurveEngine, InitializeModeOneWhiteWeightEndsAt128) {
  Engine e;
  e.drv->Initialize(1);
  LuxTable table{};
  LuxBias bias{};
  ASSERT_TRUE(e.drv->GetLuxAdaptationTable(TONE_CURVE_PARAM_WHITEWEIGHT, &table, &bias));
  EXPECT_EQ(table.count, 4);
  EXPECT_EQ(table.lux[3], 256);
  EXPECT_EQ(table.value[3], 128);
}

// The scene jumps but the applied curve may only creep: each frame's state is compared with the
// one before until Process reports no further move.
TEST(ToneCurveEngine, AppliedCurveMovesAtMostTwoBlackAndFourSlopeAFrame) {
  Engine e;
  e.drv->Initialize(0);
  sRGBHistStats stats = Band(0, 255);
  e.drv->BuildHistogram(&stats, kHistSelLuma, false);
  ASSERT_EQ(e.drv->Process(1000, 256), 1);
  // A much darker scene: everything in the lowest bins.
  stats = Band(20, 40);
  // The frame bound keeps a curve that never settles from looping forever. At 4 a frame, 200
  // frames leave room for a slope change of 800.
  bool reached = false;
  for (int frame = 0; frame < 200 && !reached; ++frame) {
    // `before` is a copy, so it keeps the old values while Process moves the applied curve.
    const CToneCurveDrv::Curve before = e.drv->StateGet();
    e.drv->BuildHistogram(&stats, kHistSelLuma, false);
    const int rebuilt = e.drv->Process(1000, 256);
    const CToneCurveDrv::Curve after = e.drv->StateGet();
    EXPECT_LE(std::abs(after.black - before.black), 2);
    EXPECT_LE(std::abs(after.slope0 - before.slope0), 4);
    EXPECT_LE(std::abs(after.slope1 - before.slope1), 4);
    sCIspMetaDataSharedToneCurve host{};
    e.drv->GetHostMetaData(&host);
    if (rebuilt == 1) EXPECT_EQ(host.changed, 1);
    reached = rebuilt == 0;
  }
  EXPECT_TRUE(reached);
}

// The limit is a ratio, not a fixed step: a frame may multiply the scale by at most 260 / 256. The
// first frame settles at 256 to give the growth a known start.
TEST(ToneCurveEngine, ScaleGrowsByTheStepLimit) {
  Engine e;
  e.drv->SetManualControl(true);
  e.drv->SetCurveParam(0, 256, 256, 260, 256);  // white point at the top: scale 256
  sRGBHistStats stats = Band(0, 10);
  e.drv->BuildHistogram(&stats, kHistSelLuma, false);
  ASSERT_EQ(e.drv->Process(0, 256), 1);
  ASSERT_EQ(e.drv->StateGet().scale, 256);
  // White weight 0 on a dark scene puts the white point at its floor 10568984: wht =
  // trunc(4096 x (2580 / 4096)^0.4545 + 0.5) = 3320, so the target is 2^20 / 3320 = 315.
  e.drv->SetCurveParam(0, 0, 256, 260, 256);
  e.drv->BuildHistogram(&stats, kHistSelLuma, false);
  ASSERT_EQ(e.drv->Process(0, 256), 1);
  EXPECT_EQ(e.drv->StateGet().scale, 260);  // 256 x 260 / 256
  e.drv->BuildHistogram(&stats, kHistSelLuma, false);
  ASSERT_EQ(e.drv->Process(0, 256), 1);
  EXPECT_EQ(e.drv->StateGet().scale, 264);  // 260 x 260 >> 8
}

// A step limit of 0 means none. The scale reaches 315 in the first frame and falls back to 256 in
// one more, so neither direction is slowed.
TEST(ToneCurveEngine, NoStepLimitTakesTheTargetScale) {
  Engine e;
  e.drv->SetManualControl(true);
  e.drv->SetCurveParam(0, 0, 256, 0, 256);
  sRGBHistStats stats = Band(0, 10);
  e.drv->BuildHistogram(&stats, kHistSelLuma, false);
  ASSERT_EQ(e.drv->Process(0, 256), 1);
  ASSERT_EQ(e.drv->StateGet().scale, 315);
  e.drv->SetCurveParam(0, 256, 256, 0, 256);
  e.drv->BuildHistogram(&stats, kHistSelLuma, false);
  ASSERT_EQ(e.drv->Process(0, 256), 1);
  EXPECT_EQ(e.drv->StateGet().scale, 256);
}

// Green is set apart from the other counts so that a swapped channel shows. The y bin is 7 + 11 +
// 7 = 25, a sum over channels and not the luma count of 7.
TEST(ToneCurveEngine, RgbyHistogramAndPixelFilterSelection) {
  Engine e;
  sRGBHistStats stats = Band(3, 3, 7);
  stats.g[3] = 11;
  e.drv->BuildHistogram(&stats, kHistSelLuma, true);
  q6isp::wire::sCIspHistMetaData out{};
  e.drv->MakeRGBYHistogram(&stats, &out);
  EXPECT_EQ(out.header, 0x01000101u);
  EXPECT_EQ(out.g[3], 11u);
  EXPECT_EQ(out.y[3], 25u);
  const sCFEStatPixelFilterSelect* sel =
      GetPixelFilterSeletionConfig(3, static_cast<e3AControlPixelFilterUsage>(1));
  EXPECT_EQ(sel[0].select[0], 1);
  EXPECT_EQ(sel[7].select[3], 0);
  EXPECT_EQ(sel[8].select[1], 2);
  EXPECT_EQ(sel[8].select[2], 1);
}

TEST(ToneCurveEngine, BilinearInterpolation) {
  const _BIDataPoints points{{10, 20, 30, 40}};  // (x0,y1) (x0,y0) (x1,y1) (x1,y0)
  // The corners are given as x0, y0, x1, y1, so (0, 0) picks the second point and (10, 10) the
  // third. The centre weighs all four alike: 100 / 4 = 25.
  const _BIDataPointsCoord corners{0, 0, 10, 10};
  EXPECT_EQ(CInterpolation::BilinearInterpolate(&points, &corners, 0, 0), 20);
  EXPECT_EQ(CInterpolation::BilinearInterpolate(&points, &corners, 10, 10), 30);
  EXPECT_EQ(CInterpolation::BilinearInterpolate(&points, &corners, 5, 5), 25);
  // x0 equals x1, so the cell has no width to divide by; the answer is 0.
  const _BIDataPointsCoord flat{4, 0, 4, 10};
  EXPECT_EQ(CInterpolation::BilinearInterpolate(&points, &flat, 4, 5), 0);
}

}  // namespace
