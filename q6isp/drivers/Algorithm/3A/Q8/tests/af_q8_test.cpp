// The Q8 window, tile and blur-metric scoring of the focus engine, on statistics blocks built
// here.
#include <array>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/tests/af_engine_fixture.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/tests/support/CTuningParamServiceDouble.h"
#include "q6isp/wire/blur_metric.h"

namespace af_test {
namespace {

constexpr uint64_t kQuarter = 100 * 100 / 4;

/// Window w's channels with the given means and deviations, 100 x 100 pixels.
void SetChannels(StatsBlock& s, int w, const double (&mean)[5], const double (&deviation)[5]) {
  for (int c = 0; c < 5; ++c) {
    s.Window(w).channelSum[c] = static_cast<uint64_t>(mean[c] * kQuarter);
    s.Window(w).channelSquareSum[c] =
        static_cast<uint64_t>((deviation[c] * deviation[c] + mean[c] * mean[c]) * kQuarter);
    s.Window(w).pixelCount[c] = static_cast<uint32_t>(kQuarter);
  }
}

TEST(AFQ8Scoring, LegacyScoresAndTheMainWindow) {
  StatsBlock s;
  s.SetWindow(2, 100, 100);
  s.Window(2).filterSum[6] = 5000;
  s.Window(2).filterSum[7] = 2500;
  s.Header().floatingAFWindowIndex = 2;
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SetStats(&s.Header(), nullptr);
  wire::sCIspMetaDataSharedAF host{};
  e->ComputeWeightedAFScore(&host, nullptr, false, nullptr, false, false);
  const uint64_t expected = (5000ull << 21) / kQuarter + (2500ull << 21) / kQuarter;
  EXPECT_EQ(e->weightedScore, 0u);  // Only the main window: no weight.
  EXPECT_EQ(e->designatedScore, expected);
  EXPECT_EQ(e->numActiveWindows, 1u);
  EXPECT_EQ(e->windowScore[0], expected);
  EXPECT_EQ(host.windowScore[2], 0u);
  EXPECT_EQ(host.windowScoresValid, 1);
}

TEST(AFQ8Scoring, NoWindowsGiveAnEmptyList) {
  StatsBlock s;
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SetStats(&s.Header(), nullptr);
  e->ComputeWeightedAFScore(nullptr, nullptr, true, nullptr, false, false);
  EXPECT_EQ(e->numActiveWindows, 0u);
  EXPECT_EQ(e->WeightedScore(), 0u);
}

TEST(AFQ8Scoring, FilterBanksInEngineOrderWithTheirScales) {
  StatsBlock s;
  s.SetWindow(0, 100, 100);
  for (int j = 0; j < 10; ++j) s.Window(0).filterSum[j] = 1000 * (j + 1);
  const double mean[5] = {100, 200, 150, 120, 180}, deviation[5] = {10, 10, 10, 10, 10};
  SetChannels(s, 0, mean, deviation);
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SetStats(&s.Header(), nullptr);
  auto debug = std::make_unique<wire::sCIspMetaDataSharedCBAFDebug>();
  wire::sCIspMetaDataSharedAF host{};
  e->ComputeWeightedAFScore(&host, nullptr, true, debug.get(), false, false);
  const int order[10] = {6, 7, 4, 5, 8, 9, 0, 1, 2, 3};
  for (int b = 0; b < 10; ++b) {
    const int j = order[b];
    const uint64_t scale = j < 4 ? 1ull << 28 : 1ull << 21;
    EXPECT_EQ(e->filterWeightedScore[b], 1000ull * (j + 1) * scale / kQuarter) << b;
    EXPECT_EQ(debug->filterWindowScore[b][0], e->filterWeightedScore[b]);
  }
  EXPECT_EQ(e->WeightedScore(), 5000ull * (1 << 21) / kQuarter);  // Filter output 4.
  EXPECT_EQ(host.filter3Score[0], 4000ull * (1ull << 28) / kQuarter);
  EXPECT_FLOAT_EQ(debug->channelMean[1][0], 200.0f);
}

TEST(AFQ8Scoring, NoisyWindowsStayNormalisedForTheScan) {
  StatsBlock s;
  s.SetWindow(0, 100, 100);
  s.Header().afCountMask = 1;
  const double mean[5] = {100, 100, 100, 100, 100}, deviation[5] = {10, 10, 10, 10, 10};
  SetChannels(s, 0, mean, deviation);
  s.Window(0).pixelCount[4] = static_cast<uint32_t>(kQuarter * 0.959);
  s.Window(0).filterSum[4] = 1u << 20;
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SingleAF(true, true, false, false);  // The request normalises.
  e->SetStats(&s.Header(), nullptr);
  e->ComputeWeightedAFScore(nullptr, nullptr, true, nullptr, false, false);
  EXPECT_EQ(e->windowNormalisation[0], 1u);
  const uint64_t divisor = 1 + (100 * kQuarter) * (100 * kQuarter) / kQuarter;
  EXPECT_EQ(e->WeightedScore(), (uint64_t{1} << 20 << 21) / divisor);

  s.Window(0).pixelCount[4] = static_cast<uint32_t>(kQuarter);
  e->historyCount = 1;
  e->ComputeWeightedAFScore(nullptr, nullptr, true, nullptr, false, false);
  EXPECT_EQ(e->windowNormalisation[0], 1u);
}

TEST(AFQ8Scoring, BayerToLumaWeightsSumToUnity) {
  test_support::CreateTuningParamService(nullptr);
  StatsBlock s;
  const double mean[5] = {100, 220, 160, 90, 200}, deviation[5] = {12, 9, 15, 10, 8};
  for (int w = 0; w < 4; ++w) {
    s.SetWindow(w, 100, 100);
    SetChannels(s, w, mean, deviation);
  }
  sMetaData frame{};
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SetStats(&s.Header(), nullptr);
  auto debug = std::make_unique<wire::sCIspMetaDataSharedCBAFDebug>();
  wire::sCIspMetaDataSharedAF host{};
  e->ComputeWeightedAFScore(&host, &frame, true, debug.get(), false, false);
  const int32_t sum = debug->bayer2Y[0] + debug->bayer2Y[1] + debug->bayer2Y[2];
  EXPECT_NEAR(sum, 16384, 2);
  const sAfStatsConfig* config =
      CTuningParamService::instance->TuningParamsByID(frame.sensor.tuningParamId)
          ->GetAfStatsConfig();
  EXPECT_EQ(config->bayer2YCoeff[0], debug->bayer2Y[0]);
  // With snr_c = mean / deviation: r0 = snr0 / snr1 and r2 = snr2 / snr1, a = 1 / (1 + r0² + r2²).
  const double snr[4] = {100 / 12.0, 220 / 9.0, 160 / 15.0, 90 / 10.0};
  const double r0 = snr[0] / snr[1], r2 = snr[2] / snr[1], r3 = snr[3] / snr[1];
  const double a = 1 / (1 + r0 * r0 + r2 * r2), b = 1 / (1 + r2 * r2 + r3 * r3);
  EXPECT_NEAR(debug->bayer2Y[0], (a + b) / 2 * 16384, 2);
}

TEST(AFQ8Scoring, AFlatWindowHasZeroQuotientsAndStaysOutOfTheLumaWeights) {
  // A window of one grey level has no deviation: its signal-to-noise quotients are 0 (a zero
  // divisor gives 0), so a = b = 1 and the other four weights are 0, and as not every weight is
  // positive the window does not enter the Bayer-to-luma average.
  test_support::CreateTuningParamService(nullptr);
  const double mean[5] = {100, 220, 160, 90, 200}, deviation[5] = {12, 9, 15, 10, 8};
  const double flat[5] = {0, 0, 0, 0, 0};
  const auto coefficients = [&](bool withFlat, wire::sCIspMetaDataSharedCBAFDebug& debug) {
    StatsBlock s;
    for (int w = 0; w < 4; ++w) {
      s.SetWindow(w, 100, 100);
      SetChannels(s, w, mean, deviation);
    }
    if (withFlat) {
      s.SetWindow(4, 100, 100);
      SetChannels(s, 4, mean, flat);
    }
    sMetaData frame{};
    auto e = std::make_unique<Engine>("AFDev00", nullptr);
    e->SetStats(&s.Header(), nullptr);
    wire::sCIspMetaDataSharedAF host{};
    e->ComputeWeightedAFScore(&host, &frame, true, &debug, false, false);
    return std::array<int32_t, 3>{debug.bayer2Y[0], debug.bayer2Y[1], debug.bayer2Y[2]};
  };
  auto without = std::make_unique<wire::sCIspMetaDataSharedCBAFDebug>();
  auto with = std::make_unique<wire::sCIspMetaDataSharedCBAFDebug>();
  const auto expected = coefficients(false, *without);
  EXPECT_EQ(coefficients(true, *with), expected);
  const float weights[6] = {1, 0, 0, 1, 0, 0};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(with->colourWeight[j][4], weights[j]) << j;
}

TEST(AFQ8Tiles, BoxSumsOfTheIntegralImage) {
  StatsBlock s;
  auto& t = s.Tiles();
  t.objectEnable[0] = 1;
  t.tileCount[0] = 3;  // Two are described; the third keeps its scores.
  t.gridFirstColumn = 0;
  t.gridLastColumn = 64;
  t.cellWidth = 8;  // Eight cells a row.
  // Tile 0 over cells (2..3, 2..3): corners (1,1), (1,3), (3,1), (3,3); 2 x 2 cells. Tile 1 over
  // cells (1..2, 1..2), on the grid's first row and column: its corners in row or column 0 lie
  // outside the grid and add 0, so its box sum is the running sum at (2,2) alone, 7 x 2 x 2 = 28.
  const uint32_t rows[4] = {1, 1, 3, 3}, columns[4] = {1, 3, 1, 3};
  const uint32_t edgeRows[4] = {0, 0, 2, 2}, edgeColumns[4] = {0, 2, 0, 2};
  for (int c = 0; c < 4; ++c) {
    t.corner[c].row[0] = rows[c];
    t.corner[c].column[0] = columns[c];
    t.corner[c].row[1] = edgeRows[c];
    t.corner[c].column[1] = edgeColumns[c];
  }
  t.size.column[0] = t.size.row[0] = 4;
  t.size.column[1] = t.size.row[1] = 2;
  // An integral image of a constant 7 per cell for every filter output.
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      for (int j = 0; j < 10; ++j) s.Cell(r * 8 + c).filterSum[j] = 7ull * (r + 1) * (c + 1);
    }
  }
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->tileScore[0][0][2] = 99;
  e->SetStats(&s.Header(), nullptr);
  e->ComputeWeightedAFScore(nullptr, nullptr, true, nullptr, true, false);
  // I(0) + I(3) - I(1) - I(2) over cells 0, 2x8+2, 2, 2x8: 7 (1 + 9 - 3 - 3) = 28.
  EXPECT_EQ(e->tileScore[0][0][0], 28ull * (1 << 21) / 4);     // Bank 0 is output 6; area 16 / 4.
  EXPECT_EQ(e->tileScore[6][0][1], 28ull * (1ull << 28) / 1);  // Bank 6 is output 0; area 4 / 4.
  EXPECT_EQ(e->tileScore[0][0][2], 99u);
}

TEST(AFQ8Tiles, BlurMetricMeansAndAnEmptyGrid) {
  auto output = std::make_unique<wire::sBlurMOutput>();
  auto& set = output->layout.levelParams[1];
  output->layout.useLevel = 1;
  set.objectValid[0] = 1;
  set.tileGridWidth[0] = 2.0;
  set.tileGridHeight[0] = 1.0;
  set.objectValid[2] = 1;  // A grid of 0 x 0.
  output->tileScores[0][1][0] = 2.0f;
  output->tileScores[1][1][0] = 3.0f;
  StatsBlock s;
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SetStats(&s.Header(), nullptr);
  e->SetBlurMStats(output.get());
  e->ComputeWeightedAFScore(nullptr, nullptr, true, nullptr, false, true);
  EXPECT_DOUBLE_EQ(e->blurMTileMean[0][1], 2.5);
  EXPECT_TRUE(std::isnan(e->blurMTileMean[2][0]));
}

}  // namespace
}  // namespace af_test
