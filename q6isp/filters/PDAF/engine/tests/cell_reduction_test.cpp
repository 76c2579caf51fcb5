// The cell stages between accumulation and the tiles, on hand-made cells whose expected values were
// worked out by hand from the engine's definition: the bins turned onto the signed phase axis, the
// reduction with its texture test, the cell estimate's blend of its two means, and the flare
// percentiles and level.
#include <algorithm>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace {

using PDAF::PixelEngine::CellResult;
using PDAF::PixelEngine::Context;
using PDAF::PixelEngine::ReducedCell;
namespace pass = PDAF::PixelEngine::pass;

std::unique_ptr<Context> OneCell() {
  auto context = std::make_unique<Context>();
  std::memset(context.get(), 0, sizeof(Context));
  context->geometry.patternKind = 1;
  context->geometry.tilesX = 1, context->geometry.tilesY = 1;
  return context;
}

TEST(CellReduction, FinalisationMirrorsAndRescalesTheBins) {
  auto c = OneCell();
  c->params.shiftOffset = 0.3f;  // K = 1228, r(1000) = (1,228,000 + 2048) >> 12 = 300.
  auto& bins = c->cells[0].bins;
  for (const uint32_t k : {0u, 3u, 6u, 7u, 10u, 13u}) {
    bins[k].count = 5;
    bins[k].magnitude = 1000;
    bins[k].phase = 10;
  }
  pass::FinaliseCells(*c);
  struct Row {
    uint32_t bin;
    uint64_t magnitude;
    int64_t phase;
  };
  const Row rows[] = {
      {0, 1000, -(32 * 10 + 300)},       // from bin 6
      {3, 16000, -16 * (8 * 10 + 300)},  // from bin 3
      {6, 64000, -64 * (4 * 10 + 300)},  // from bin 0
      {7, 64000, 64 * (4 * 10 - 300)},   // from bin 7
      {10, 16000, 16 * (8 * 10 - 300)},  // from bin 10
      {13, 1000, 32 * 10 - 300},         // from bin 13
      {1, 0, 0},                         // bin 5 was empty
  };
  for (const Row& row : rows) {
    EXPECT_EQ(bins[row.bin].count.get(), row.magnitude != 0 ? 5u : 0u) << row.bin;
    EXPECT_EQ(bins[row.bin].magnitude.get(), row.magnitude) << row.bin;
    EXPECT_EQ(static_cast<int64_t>(bins[row.bin].phase.get()), row.phase) << row.bin;
  }
}

TEST(CellReduction, DefocusStrengthAndTheTextureThresholds) {
  auto c = OneCell();
  c->params.shiftGain = 2.5f, c->params.defocusGain = 3.4f;
  c->params.noiseFloor = 10;
  const int16_t limits[8] = {5, 200, 10, 50, 20, 10, -1, 3};
  std::memcpy(c->params.textureLimits, limits, sizeof(limits));
  auto& cell = c->cells[0];
  // Bin 3: S = 1000 / 10 = 100; (500 * 256) / 1000 = 128, 8.5 * 128 / 256 = 4.25 -> 4.
  cell.bins[3] = {5, 1000, 500};
  // Bin 9: (-700 * 256) / 1000 = -179 (truncated), 8.5 * -179 / 256 = -5.94 -> -6.
  cell.bins[9] = {7, 1000, static_cast<uint64_t>(int64_t{-700})};
  // Bin 12: S = 9 / 10 truncates to 0: weight and defocus stay 0.
  cell.bins[12] = {3, 9, 90};
  // N = 4, sum 10, squares 30: V = ((120 - 100) * 10000) / 100 = 2000.
  cell.sampleCount = 4, cell.intensitySum = 10, cell.intensitySquareSum = 30;
  pass::ReduceCells(*c);
  const ReducedCell& r = c->reducedCells[0];
  EXPECT_EQ(r.binWeight[3], 5u);
  EXPECT_EQ(r.binStrength[3], 100u);
  EXPECT_EQ(r.binDefocus[3], 4);
  EXPECT_EQ(r.binDefocus[9], -6);
  EXPECT_EQ(r.binWeight[12], 0u);
  EXPECT_EQ(r.binDefocus[12], 0);
  // u = 16 * (2 * 100 + 1 * 100) / 12 = 400: threshold 3, and V = 2000 is above it.
  EXPECT_EQ(r.textured, 1);

  // One weak bin: u = 16 * 1 / 100 = 0 takes the first threshold, 200; V = 4 is below it.
  std::memset(&cell, 0, sizeof(cell));
  cell.bins[6] = {100, 10, 0};
  cell.sampleCount = 4, cell.intensitySum = 100, cell.intensitySquareSum = 2501;
  pass::ReduceCells(*c);
  EXPECT_EQ(c->reducedCells[0].textured, 0);
  // The same spread with a strong bin (u >= 20): threshold 3, V = 4 passes.
  cell.bins[6] = {1, 100, 0};
  pass::ReduceCells(*c);
  EXPECT_EQ(c->reducedCells[0].textured, 1);
  // No intensity: never textured.
  cell.intensitySum = 0;
  pass::ReduceCells(*c);
  EXPECT_EQ(c->reducedCells[0].textured, 0);
}

TEST(CellEstimate, LeaningHistogramBlendsItsTwoMeans) {
  ReducedCell cell{};
  // Bin 2 (all on the negative side) and bin 11 (all positive), four times the weight there:
  // A = 1024, B = 4096, b = 0.75 so t = 1 and lambda = (1 + 0.5) / 2 = 0.75.
  cell.binWeight[2] = 1024, cell.binStrength[2] = 100, cell.binDefocus[2] = 4;
  cell.binWeight[11] = 4096, cell.binStrength[11] = 100, cell.binDefocus[11] = 16;
  cell.textured = 1;
  CellResult result{};
  PDAF::PixelEngine::estimateCellDefocus(cell, result, 0.5f);
  // u = 300 in both bins; w = 75 and 225. M1 = 6000 * 16 / 600 = 160, M2 = 3900 * 16 / 300 = 208;
  // beta = (208 * 1024 - 163840) / 160 = 307, value = (307 * 208 + 717 * 160) >> 10 = 174.
  EXPECT_EQ(result.weight, (1024u + 4096u + 8u) >> 4);
  EXPECT_EQ(result.support, 600u);
  EXPECT_EQ(result.value, 174);
  EXPECT_EQ(result.flag, 1);

  // Without the blend gain lambda is 1/2: w = 150 each, M2 = M1 = 160, below 161: M1 stands.
  PDAF::PixelEngine::estimateCellDefocus(cell, result, 0);
  EXPECT_EQ(result.value, 160);

  // Far out (M2 of 20 steps): the second mean alone.
  cell.binDefocus[2] = 320, cell.binDefocus[11] = 320;
  PDAF::PixelEngine::estimateCellDefocus(cell, result, 0.5f);
  EXPECT_EQ(result.value, 320 * 16);

  // Only the outer bins: u = 0 everywhere, the flag is still copied.
  ReducedCell outer{};
  outer.binWeight[0] = outer.binWeight[13] = 4096;
  outer.binStrength[0] = outer.binStrength[13] = 100;
  outer.textured = 1;
  result = {7, 7, 7, 0, {}};
  PDAF::PixelEngine::estimateCellDefocus(outer, result, 0.5f);
  EXPECT_EQ(result.weight, 0u);
  EXPECT_EQ(result.support, 0u);
  EXPECT_EQ(result.value, 0);
  EXPECT_EQ(result.flag, 1);
}

/// Ten cells of kind 2 (phase H0 only) whose gain mismatches are 1 % to 10 %, out of order, and
/// one with too few samples.
std::unique_ptr<Context> FlareChunk() {
  auto c = OneCell();
  c->geometry.patternKind = 2;
  c->geometry.tilesX = 11;
  const uint32_t percent[11] = {7, 3, 10, 1, 5, 9, 2, 8, 4, 6, 40};
  for (uint32_t i = 0; i < 11; ++i) {
    auto& sums = c->output.channelSums[i];
    sums.count[0] = i < 10 ? 100 : 64;
    sums.sumA[0] = 1000 + 10 * percent[i];
    sums.sumB[0] = 1000;
  }
  const uint8_t percentiles[5] = {10, 25, 50, 75, 90};
  std::memcpy(c->params.flarePercentiles, percentiles, sizeof(percentiles));
  c->params.flareEnable = 1;
  c->params.gainCheck = 1;
  c->params.gainErrorLimit = 0.2f;
  c->params.gainErrorLimitFlare = 0.075f;
  return c;
}

TEST(CellFlare, PercentilesAndLevelByThresholdRows) {
  auto c = FlareChunk();
  // The bright table: rows 1 and 2 are met, row 3 asks 8 % at the median.
  const float bright[4][5] = {{0, 0, 0.04f, 0.06f, 0.08f},
                              {0, 0, 0.05f, 0.075f, 0.1f},
                              {0, 0, 0.08f, 0.1f, 0.15f},
                              {0, 0, 0.2f, 0.3f, 0.5f}};
  std::memcpy(c->params.flareThresholds, bright, sizeof(bright));
  EXPECT_FLOAT_EQ(pass::MeasureFlare(*c), 0.075f) << "the lower limit while a flare is seen";
  const auto& flare = c->output.flare;
  ASSERT_EQ(flare.count, 10u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_NEAR(flare.samples[i], (i + 1) / 100.0, 1e-6) << i;
  // Indices (p * 10 + 50) / 100: 1, 3, 5, 8, 9.
  const double expected[5] = {0.02, 0.04, 0.06, 0.09, 0.10};
  for (uint32_t j = 0; j < 5; ++j) EXPECT_NEAR(flare.percentileValues[j], expected[j], 1e-6);
  EXPECT_EQ(flare.percentiles[2], 50);
  EXPECT_EQ(flare.level, 2);

  // The middle light table: only the first row, then -1 ends the test at level 1.
  c = FlareChunk();
  for (auto& row : c->params.flareThresholds) std::fill(std::begin(row), std::end(row), -1.0f);
  std::memcpy(c->params.flareThresholds[0], bright[0], sizeof(bright[0]));
  (void)pass::MeasureFlare(*c);
  EXPECT_EQ(c->output.flare.level, 1);

  // Dim: -1 everywhere, no flare and the plain limit; without the gain check no limit at all.
  c = FlareChunk();
  for (auto& row : c->params.flareThresholds) std::fill(std::begin(row), std::end(row), -1.0f);
  EXPECT_FLOAT_EQ(pass::MeasureFlare(*c), 0.2f);
  EXPECT_EQ(c->output.flare.level, 0);
  c = FlareChunk();
  c->params.gainCheck = 0;
  EXPECT_FLOAT_EQ(pass::MeasureFlare(*c), 0);
}

}  // namespace
