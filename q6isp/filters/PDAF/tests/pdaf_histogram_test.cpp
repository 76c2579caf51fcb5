/*
 * These tests feed single tiles into the defocus histogram and check the bins, the totals and the
 * statistics read back, with values worked by hand. Bins lie 4 units apart, with location 0 on bin
 * 46. Tiles enter through splat, which adds a weight and a confidence-weighted tile count. The
 * tests then call refresh before they read totals, percentiles or averages. After offset and
 * WeightedSum the totals are read directly, with no refresh in between.
 */
#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PDAFHistogram.h"

namespace PDAF {
namespace {

// A location lies between bin and bin + 1, and fraction is the share that belongs to the upper
// one.
struct BinCase {
  float location;
  int bin;
  float fraction;
};

TEST(PDAFHistogram, InterpolationPositionSplitsBetweenNeighboursAndHoldsAtTheEnds) {
  const Histogram histogram;
  // The position is 46 + location / 4. Location -1 gives 45.75, so bin 45 with 0.75 toward bin 46.
  // Location 184 gives exactly 92, which is reported as bin 91 with fraction 1, the same answer as
  // for anything beyond the upper end.
  for (const BinCase& c : {BinCase{0, 46, 0}, BinCase{-1, 45, 0.75f}, BinCase{500, 91, 1},
                           BinCase{-500, 0, 0}, BinCase{6, 47, 0.5f}, BinCase{184, 91, 1}}) {
    int bin = -1;
    float fraction = -1;
    histogram.GetBinsForLocation(c.location, bin, fraction);
    EXPECT_EQ(bin, c.bin) << c.location;
    EXPECT_FLOAT_EQ(fraction, c.fraction) << c.location;
  }
}

// With no tiles there is no mass to divide by, so locations read 0, the tail reads 0 and a
// percentile reads 50.
TEST(PDAFHistogram, EmptyHistogramReadsNeutral) {
  Histogram histogram;
  histogram.refresh();
  float tail = -1;
  EXPECT_EQ(histogram.getLocationOfPercentile(60, &tail, 0), 0);
  EXPECT_EQ(tail, 0);
  EXPECT_EQ(histogram.getPercentileForLocation(10, 0), 50);
  EXPECT_EQ(histogram.getLocationOfTruncatedAverage(0, 1), 0);
}

TEST(PDAFHistogram, FilterSpreadsOnlyIntoBinsThatHoldTiles) {
  // A quarter meant for an empty neighbour stays where it was, so a lone bin passes through the
  // filter unchanged.
  Histogram alone;
  alone.splat(0, 100, 1);
  alone.filter();
  alone.refresh();
  EXPECT_FLOAT_EQ(alone.bin(46).tiles, 1);
  EXPECT_FLOAT_EQ(alone.bin(46).weight, 100);

  Histogram neighbour;
  neighbour.splat(0, 100, 1);
  neighbour.splat(-4, 100, 1);  // bin 45
  neighbour.filter();
  neighbour.refresh();
  // Bin 46 keeps ½ + its right quarter, sends ¼ left; bin 45 keeps ½ + its left quarter, sends ¼.
  EXPECT_FLOAT_EQ(neighbour.bin(46).tiles, 1);
  EXPECT_FLOAT_EQ(neighbour.bin(45).tiles, 1);
  EXPECT_FLOAT_EQ(neighbour.totalTiles(), 2);

  Histogram gap;
  gap.splat(0, 100, 1);
  gap.splat(-4, 0, 0);  // a share of weight 0 still counts as tiles
  gap.filter();
  // Bin 46 sends a quarter of its 100 to bin 45 and keeps the quarter that would have gone to the
  // empty bin 47.
  EXPECT_FLOAT_EQ(gap.bin(45).weight, 25);
  EXPECT_FLOAT_EQ(gap.bin(46).weight, 75);
}

TEST(PDAFHistogram, OffsetMovesWholeBinsAndSplitsHalfBins) {
  Histogram histogram;
  histogram.splat(8, 40, 2);  // bin 48
  histogram.refresh();
  histogram.offset(4);
  EXPECT_FLOAT_EQ(histogram.bin(49).tiles, 1);
  EXPECT_FLOAT_EQ(histogram.bin(49).weightedTiles, 2);
  EXPECT_FLOAT_EQ(histogram.bin(48).tiles, 0);
  EXPECT_FLOAT_EQ(histogram.minLocation(), 12);
  // The tile now stands at 12 + 2 = 14, midway between bins 49 and 50, and its weight of 40 is
  // split without loss.
  histogram.offset(2);
  EXPECT_FLOAT_EQ(histogram.bin(49).tiles, 0.5f);
  EXPECT_FLOAT_EQ(histogram.bin(50).tiles, 0.5f);
  EXPECT_FLOAT_EQ(histogram.totalWeight(), 40);
}

TEST(PDAFHistogram, OffsetDropsBinsWithoutWeight) {
  Histogram histogram;
  // This tile counts in the totals but has weight 0, so moving the histogram does not carry it
  // along.
  histogram.splat(0, 0, 1);
  histogram.refresh();
  histogram.offset(-4);
  EXPECT_FLOAT_EQ(histogram.totalTiles(), 0);
}

TEST(PDAFHistogram, PercentilesAreHeldInsideTheOccupiedRange) {
  Histogram histogram;
  for (int i = 0; i < 3; ++i) histogram.splat(-20, 10, 1);  // bin 41, location -20
  histogram.splat(40, 10, 1);                               // bin 56, location 40
  histogram.refresh();
  float tail = 0;
  // Half of the mass: 2 of the 3 tiles at -20; the bin is read as spanning (-24, -20].
  const float median = histogram.getLocationOfPercentile(50, &tail, 0);
  EXPECT_FLOAT_EQ(median, -20);  // -20 - 4/3 held at the minimum location
  EXPECT_FLOAT_EQ(tail, 2);
  EXPECT_FLOAT_EQ(histogram.getLocationOfPercentile(100, &tail, 0), 40);
  EXPECT_FLOAT_EQ(tail, 0);
  EXPECT_FLOAT_EQ(histogram.getLocationOfPercentile(-10, nullptr, 0), -20);
  // Three of the four tiles lie at or below -20. At -22 only half of that bin is passed, so 1.5 of
  // 4 tiles gives 37.5.
  EXPECT_FLOAT_EQ(histogram.getPercentileForLocation(-20, 0), 75);
  EXPECT_FLOAT_EQ(histogram.getPercentileForLocation(40, 0), 100);
  EXPECT_FLOAT_EQ(histogram.getPercentileForLocation(-22, 0), 37.5f);
}

TEST(PDAFHistogram, TruncatedAverageWeighsByConfidenceAboveThePercentile) {
  Histogram histogram;
  histogram.splat(-20, 10, 1);
  histogram.splat(40, 30, 1);
  histogram.refresh();
  EXPECT_FLOAT_EQ(histogram.getLocationOfTruncatedAverage(0, 0), (-20 * 10 + 40 * 30) / 40.0f);
  // Half the tiles out: the bin at -20 only reaches 50 % and is left out ...
  EXPECT_FLOAT_EQ(histogram.getLocationOfTruncatedAverage(50, 0), 40);
  // ... a quarter out leaves half of it.
  EXPECT_FLOAT_EQ(histogram.getLocationOfTruncatedAverage(25, 0), (-20 * 5 + 40 * 30) / 35.0f);
}

TEST(PDAFHistogram, WeightedSumScalesBinsAndExamined) {
  Histogram parts[2];
  parts[0].splat(0, 10, 1);
  parts[0].addExamined(3);
  parts[1].splat(0, 20, 2);
  parts[1].addExamined(5);
  const float weights[2] = {0.25f, 0.75f};
  Histogram sum;
  sum.splat(100, 1, 1);
  // The result replaces what sum held: the splat at 100 is gone, so the highest location is 0. The
  // weight is 0.25 x 10 + 0.75 x 20 = 17.5 and the examined count 0.25 x 3 + 0.75 x 5 = 4.5.
  Histogram::WeightedSum(parts, weights, 2, sum);
  EXPECT_FLOAT_EQ(sum.bin(46).weight, 17.5f);
  EXPECT_FLOAT_EQ(sum.bin(46).weightedTiles, 1.75f);
  EXPECT_FLOAT_EQ(sum.totalTiles(), 1);
  EXPECT_FLOAT_EQ(sum.examined(), 4.5f);
  EXPECT_FLOAT_EQ(sum.maxLocation(), 0);
}

}  // namespace
}  // namespace PDAF
