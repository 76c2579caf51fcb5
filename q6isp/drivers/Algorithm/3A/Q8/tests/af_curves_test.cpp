// The focus engine's curve analysis and its matrix, tensor and Quadrane decisions, against
// worked values.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/tests/af_engine_fixture.h"

namespace af_test {
namespace {

// Smoothing averages a point with its original predecessor, taking zero before the first: (0+10)/2
// = 5, (10+20)/2 = 15, (20+30)/2 = 25. Reading the already smoothed neighbour would give 12 for
// the second point. The flip subtracts from the maximum, so 3, 1, 2 becomes 0, 2, 1.
TEST(AFCurves, SmoothFlipAndGradient) {
  uint64_t curve[] = {10, 20, 30};
  CAFAFE::focusCurveSmooth(curve, 3);
  EXPECT_EQ(std::vector<uint64_t>(curve, curve + 3), (std::vector<uint64_t>{5, 15, 25}));
  double blur[] = {3.0, 1.0, 2.0};
  CAFAFE::blurCurveFlipDBL(blur, 3);
  EXPECT_EQ(std::vector<double>(blur, blur + 3), (std::vector<double>{0.0, 2.0, 1.0}));
  const uint8_t table[] = {0, 10, 30, 31};
  float slope[4];
  CAFAFE::diff1d(table, 4, slope);
  // Inner slopes are central differences, (30-0)/2 = 15 and (31-10)/2 = 10.5. The ends have one
  // neighbour, so they use one-sided differences, 10-0 and 31-30.
  EXPECT_EQ(std::vector<float>(slope, slope + 4), (std::vector<float>{10, 15, 10.5f, 1}));
}

// The inputs are listed largest first. With four values the ranks are 87.5, 62.5, 37.5 and 12.5,
// so 50 falls halfway between 30 and 20. Two values do not interpolate past the middle: 50 gives
// their mean, 6, and 51 already gives the larger, 8. A single value is returned even for a low
// percentage.
TEST(AFCurves, Percentile) {
  struct Case {
    std::vector<uint64_t> values;
    uint16_t percent;
    float expected;
  };
  const Case cases[] = {
      {{40, 30, 20, 10}, 50, 25.0f},  // Between the ranks 62.5 and 37.5.
      {{40, 30, 20, 10}, 100, 40.0f},
      {{40, 30, 20, 10}, 10, -1.0f},  // Below the rank of the second smallest: no result.
      {{8, 4}, 50, 6.0f},
      {{8, 4}, 51, 8.0f},
      {{7}, 13, 7.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CAFAFE::computePercentile(c.values.data(), c.values.size(), c.percent),
                    c.expected)
        << c.values.size() << " values at " << c.percent;
  }
  const double d[] = {40, 30, 20, 10};
  EXPECT_DOUBLE_EQ(CAFAFE::computePercentileDBL(d, 4, 50), 25.0);
}

// Quality is the product of the percentage falls from the peak to either side: 50 x 50 = 2500 for
// the symmetric curve, 20 x 60 = 1200 for the uneven one. A peak at the first position has no fall
// on its left, which makes the product zero, and a single point also yields zero.
TEST(AFCurves, Quality) {
  const uint64_t interior[] = {50, 100, 50};
  const uint64_t atStart[] = {100, 50, 25};
  const uint64_t uneven[] = {80, 100, 40};  // 20 % left, 60 % right.
  EXPECT_EQ(CAFAFE::focusCurveQualityCheck(interior, 3), 2500u);
  EXPECT_EQ(CAFAFE::focusCurveQualityCheck(atStart, 3), 0u);
  EXPECT_EQ(CAFAFE::focusCurveQualityCheck(uneven, 3), 1200u);
  EXPECT_EQ(CAFAFE::focusCurveQualityCheck(uneven, 1), 0u);
}

// Compares the combined call with the two separate steps over 200 pseudo-random curves of 2 to 41
// points. The generator has a fixed seed and relies on unsigned wraparound, so a failing trial
// number can be reproduced.
TEST(AFCurves, SmoothedQualityIsSmoothingThenQualityReadInPlace) {
  uint64_t seed = 12345;
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 2 + trial % 40;
    std::vector<uint64_t> a(n);
    for (auto& v : a) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      v = trial % 3 == 0 ? seed : seed >> (trial % 50);  // Also beyond 2^52.
    }
    // The curve as one column of a three-window matrix, which the quality reads in place.
    std::vector<uint64_t> matrix(3 * n, 7);
    // The column must be filled before focusCurveSmooth runs, because that call overwrites `a`.
    // The other two columns hold 7, so a wrong stride or offset would mix in foreign values.
    for (int i = 0; i < n; ++i) matrix[3 * i + 1] = a[i];
    const std::vector<uint64_t> before = matrix;
    CAFAFE::focusCurveSmooth(a.data(), static_cast<int16_t>(n));
    const uint64_t expected = CAFAFE::focusCurveQualityCheck(a.data(), static_cast<int16_t>(n));
    EXPECT_EQ(CAFAFE::SmoothedQuality(matrix.data() + 1, 3, static_cast<int16_t>(n)), expected)
        << trial;
    // SmoothedQuality reads the caller's matrix directly, so it must leave both its own column and
    // the neighbouring ones unchanged.
    EXPECT_EQ(matrix, before) << trial;
  }
}

TEST(AFCurves, PeakPredictors) {
  const uint16_t positions[] = {10, 20, 30};
  struct Case {
    uint64_t scores[3];
    uint16_t parabola;
    int gauss;
  };
  // In the uneven case the vertex through the raw scores is 20 - 100/60 = 18.33, which comes back
  // as 19. Through the logarithms it is about 18.2, which comes back as 18. The two predictors
  // therefore need separate expected values.
  const Case cases[] = {
      {{80, 100, 80}, 20, 20},
      {{90, 100, 80}, 19, 18},
      {{50, 100, 50}, 20, 20},
      {{10, 20, 30}, 30, 30},  // The peak at the last position, mirrored for the fit.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CAFAFE::PeakPredict(c.scores, positions, 3), c.parabola);
    EXPECT_EQ(CAFAFE::PeakPredictGauss(c.scores, positions, 3), c.gauss);
  }
  // Equal best scores: the larger position is the peak. In any order of the points.
  const uint16_t tied[] = {60, 40, 50};
  // Positions 60 and 40 share the score 100, so 60 wins although the points are unsorted. It is
  // also the largest position, so the peak stays there instead of moving towards 50.
  const uint64_t tiedScores[] = {100, 100, 90};
  EXPECT_EQ(CAFAFE::PeakPredict(tiedScores, tied, 3), 60);
  // A zero score has no finite logarithm, so the Gauss fit reports 0 when one of its three points
  // is zero. The next two checks cover short scans: one point returns its own position, and no
  // points return 0.
  const uint64_t zero[] = {0, 100, 50};
  EXPECT_EQ(CAFAFE::PeakPredictGauss(zero, positions, 3), 0);
  EXPECT_EQ(CAFAFE::PeakPredict(zero, positions, 1), 10);
  EXPECT_EQ(CAFAFE::PeakPredict(zero, positions, 0), 0);
}

TEST(AFCurves, GaussFitMatchesTheLogParabolaVertex) {
  // The vertex of the parabola through (x, ln y), computed here in double.
  const uint16_t x[] = {96, 128, 160};
  const uint64_t y[] = {516206, 940588, 903707};
  const double l[] = {std::log(516206.0), std::log(940588.0), std::log(903707.0)};
  // The second divided difference: the change between the two chord slopes over the full span, 160
  // - 96 = 64. The logarithms rise by about 0.6 and then fall by 0.04, which puts the vertex at
  // about 142.
  const double a = ((l[2] - l[1]) / 32 - (l[1] - l[0]) / 32) / 64;
  const double b = (l[1] - l[0]) / 32 - a * (x[0] + x[1]);
  EXPECT_EQ(CAFAFE::PeakPredictGauss(y, x, 3), std::lround(-b / (2 * a)));
}

TEST(AFCurves, GaussPeakDoesNotDependOnTheScanOrder) {
  // A scan in rising order and the same steps reversed fit the same three points, also with a
  // tied maximum (the larger position) and with the peak at either end.
  const uint16_t rising[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  const std::vector<std::vector<uint64_t>> curves = {
      {10, 20, 40, 80, 90, 85, 60, 30, 15},
      {10, 20, 40, 90, 90, 85, 60, 30, 15},
      {99, 80, 60, 40, 30, 20, 15, 12, 10},
      {10, 12, 15, 20, 30, 40, 60, 80, 99},
  };
  for (const auto& curve : curves) {
    uint16_t falling[9];
    uint64_t reversed[9];
    for (int i = 0; i < 9; ++i) {
      // Positions and scores are reversed with the same index, so each score stays with its
      // position.
      falling[i] = rising[8 - i];
      reversed[i] = curve[8 - i];
    }
    EXPECT_EQ(CAFAFE::PeakPredictGauss(curve.data(), rising, 9),
              CAFAFE::PeakPredictGauss(reversed, falling, 9))
        << curve[3];
  }
  // A repeated position is not a rising scan: the neighbours are the nearest other positions.
  const uint16_t repeated[] = {96, 128, 128, 160};
  const uint64_t scores[] = {516206, 940588, 900000, 903707};
  const uint16_t three[] = {96, 128, 160};
  const uint64_t threeScores[] = {516206, 940588, 903707};
  EXPECT_EQ(CAFAFE::PeakPredictGauss(scores, repeated, 4),
            CAFAFE::PeakPredictGauss(threeScores, three, 3));
}

// Feeds the scores one at a time, as a running scan would. The drop to 800 is followed by a rise
// to 850, and the result stays false until 600, the second drop in a row after that rise.
TEST(AFEarlyOut, MainScoreFiresAtTheConfiguredFall) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->earlyOutParam[1] = 1;
  e->earlyOutParam[2] = 2;
  e->earlyOutScoreLimit = 1000;
  const uint64_t scores[] = {500, 900, 800, 850, 700, 600};
  const bool expected[] = {false, false, false, false, false, true};
  uint64_t previous = 0;
  for (int16_t i = 0; i < 6; ++i) {
    e->score[i] = scores[i];
    e->curScanPositionIndex = i;
    // The previous score has to be set before the call, and it starts at 0 for the first step. The
    // same engine is used throughout, so state kept between calls carries over.
    e->preMeasurement = previous;
    EXPECT_EQ(e->peakPredictEarlyOut(), expected[i]) << i;
    previous = scores[i];
  }
}

/// A score matrix of `windows` windows over `positions`, position-major.
struct Matrix {
  std::vector<uint64_t> scores;
  std::vector<uint16_t> positions;
  std::vector<uint8_t> weights;
  uint32_t windows;
};

Matrix PeakedMatrix(const std::vector<double>& peaks, const std::vector<uint8_t>& weights) {
  Matrix m{{}, {0, 32, 64, 96, 128, 160, 192, 224, 255}, weights, uint32_t(peaks.size())};
  for (uint16_t p : m.positions) {
    // The inner loop runs over the windows, which produces the position-major order. The added
    // 1000 keeps a score above zero where the Sharpness term truncates to nothing.
    for (double peak : peaks) m.scores.push_back(uint64_t(1e6 * Sharpness(p, peak)) + 1000);
  }
  return m;
}

// The weights add up to 30, and 75 % of that is 22.5. Running sums over the sorted peaks are 10,
// 20 and 30, so the third peak, 160 from window 1, is chosen. At 0 % the first peak, 100, is
// enough.
TEST(AFMatrixDecision, WeightedPercentileOfThePeaks) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  const Matrix m = PeakedMatrix({100, 160, 130}, {10, 10, 10});
  MatrixFocusDebug debug{};
  MatrixFocusParameters p = e->matrixParameters;
  // 75 % of the weight is reached at the third of the sorted peaks (100, 130, 160).
  p.weightPercentile = 75;
  const uint16_t at75 = e->matrixFocusLensPosition(m.scores.data(), 3, m.weights.data(), 3,
                                                   m.positions.data(), 9, p, &debug);
  EXPECT_EQ(e->MatrixModeWindowIDGet(), 1);
  EXPECT_NEAR(at75, 160, 2);
  EXPECT_EQ(debug.windowCount, 3);
  EXPECT_EQ(debug.positionCount, 9);
  // Candidates are listed by rising peak position, not by window number: window 0 at 100, then
  // window 2 at 130.
  EXPECT_EQ(debug.candidateWindow[0], 0);
  EXPECT_EQ(debug.candidateWindow[1], 2);
  EXPECT_EQ(debug.score[9], m.scores[1]);  // Window 1's first score follows window 0's nine.
  p.weightPercentile = 0;
  EXPECT_NEAR(e->matrixFocusLensPosition(m.scores.data(), 3, m.weights.data(), 3,
                                         m.positions.data(), 9, p, nullptr),
              100, 2);
  EXPECT_EQ(e->matrixDefaultPositionUsed, 0);
}

// Three separate causes lead to the same default, 42: no windows, a window with too little
// contrast, and a scan of one position. The contrast case sits exactly on the limit, 20 x 100 =
// 100 x 20, so equality counts as not valid. An override replaces the default for the later
// fallback.
TEST(AFMatrixDecision, FallsBackWithoutUsableWindows) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  MatrixFocusParameters p = e->matrixParameters;
  const uint64_t flat[] = {100, 100, 80, 80};  // (max - min) x 100 == max x 20: not valid.
  const uint16_t positions[] = {10, 20, 30, 40};
  const uint8_t weights[] = {5};
  EXPECT_EQ(e->matrixFocusLensPosition(flat, 1, weights, 0, positions, 4, p, nullptr), 42);
  EXPECT_EQ(e->matrixDefaultPositionUsed, 1);
  EXPECT_EQ(e->matrixFocusLensPosition(flat, 1, weights, 1, positions, 4, p, nullptr), 42);
  EXPECT_EQ(e->matrixFocusLensPosition(flat, 1, weights, 1, positions, 1, p, nullptr), 42);
  e->MatrixModeOverrideDefaultPosition(77);
  EXPECT_EQ(e->matrixFocusLensPosition(flat, 1, weights, 0, positions, 4, p, nullptr), 77);
  EXPECT_TRUE(e->MatrixModeUsedOverrideDefaultPosition());
}

TEST(AFMatrixDecision, EarlyOutVotes) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  MatrixFocusParameters p = e->matrixParameters;  // 75 %, two falls below 56/64.
  const uint16_t positions[8] = {};
  // The first window holds 30 of 40, exactly the required 75 %, so reaching the share is enough.
  // The second holds 25 % and cannot stop the scan alone.
  const uint8_t weights[] = {30, 10};
  struct Case {
    std::vector<uint64_t> a, b;
    bool expected;
  };
  // In the second case the limit is 100 x 56/64 = 87.5, and 80, 50 and 40 lie below it. In the
  // third, the return to 100 clears the count, which leaves one fall at the end.
  const Case cases[] = {
      {{10, 20, 30, 40}, {10, 20, 30, 40}, false},           // Still rising.
      {{10, 100, 80, 50, 40}, {10, 20, 30, 40, 50}, true},   // The heavy window passed its peak.
      {{10, 100, 50, 100, 50}, {1, 1, 1, 1, 1}, false},      // A score at the maximum restarts.
      {{10, 20, 30, 40, 50}, {10, 100, 50, 40, 40}, false},  // Only a quarter of the weight.
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> scores;
    // Interleaves the two curves position by position. `b` is indexed by the length of `a`, so
    // both must have the same number of scores in each case.
    for (size_t i = 0; i < c.a.size(); ++i) {
      scores.push_back(c.a[i]);
      scores.push_back(c.b[i]);
    }
    EXPECT_EQ(
        e->matrixFocusEarlyOut(scores.data(), 2, weights, 2, positions, uint32_t(c.a.size()), p),
        c.expected);
  }
  // With no windows and no positions the answer is to stop, and the null score pointer must not be
  // read.
  EXPECT_TRUE(e->matrixFocusEarlyOut(nullptr, 2, weights, 0, positions, 0, p));
}

// The table slopes follow the same rule as diff1d: (40-10)/2 = 15 and (255-40)/2 = 107.5 inside,
// 20-10 and 255-40 at the ends. Here `p` is a reference to the engine's own parameters, so it
// shows what the call stored.
TEST(AFMatrixDecision, TensorTableSlope) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  const uint8_t table[] = {10, 20, 40, 40, 255};
  e->TensorModeConfigSet(5.0f, true, 3.0f, kAFTensorMedian, 2, true, 7, table, 5, 60, true, true,
                         1);
  const MatrixFocusParameters& p = e->matrixParameters;
  EXPECT_EQ(p.tensorTableCount, 5u);
  EXPECT_EQ(p.tensorTableSlope[0], 10.0f);
  EXPECT_EQ(p.tensorTableSlope[1], 15.0f);
  EXPECT_EQ(p.tensorTableSlope[3], 107.5f);
  EXPECT_EQ(p.tensorTableSlope[4], 215.0f);
  EXPECT_EQ(p.scanStartLimit, 7);
}

/// Ten banks over nine positions for `windows` windows; bank 2 (the best) peaks at `peak[w]`.
struct Banks {
  std::vector<std::vector<uint64_t>> bank;
  sFilterBankMatrixAFScores scores;
};

Banks BankMatrix(const std::vector<double>& peaks, const std::vector<double>& contrast) {
  Banks b;
  const uint16_t positions[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  b.bank.resize(10);
  for (int k = 0; k < 10; ++k) {
    for (uint16_t p : positions) {
      for (size_t w = 0; w < peaks.size(); ++w) {
        const double strength = k == 2 ? contrast[w] : contrast[w] * 0.5;
        b.bank[k].push_back(uint64_t(1e6 * (1.0 + strength * Sharpness(p, peaks[w]))));
      }
    }
    // The pointer is taken after the bank is complete, because push_back may move the buffer.
    // Returning the object keeps the inner buffers in place, so the pointers stay valid.
    b.scores.bank[k] = b.bank[k].data();
  }
  return b;
}

TEST(AFTensorDecision, ConfidentWindowsDecide) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  const uint16_t positions[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  const uint8_t weights[] = {255, 255, 255};
  MatrixFocusParameters p = e->matrixParameters;
  p.minTensorQuality = 100.0f;
  p.qualityPercentile = 0;
  p.bestPosSelectMode = kAFTensorBestWindow;
  // Two strong windows and one almost flat: record 0 (the strongest) gives the position.
  Banks b = BankMatrix({100, 140, 200}, {4.0, 1.0, 0.001});
  MatrixFocusDebug debug{};
  const uint16_t position =
      e->tensorFocusLensPosition(b.scores, 3, weights, 3, positions, 9, p, &debug, false, false);
  EXPECT_NEAR(position, 100, 4);
  EXPECT_EQ(e->MatrixModeWindowIDGet(), 0);
  EXPECT_EQ(e->matrixDefaultPositionUsed, 0);
  EXPECT_EQ(debug.bestBank[0], 2u);
  EXPECT_EQ(debug.singleWindowMarker, 0u);
}

TEST(AFTensorDecision, EveryWindowAboveTheThresholdIsNotConfident) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  const uint16_t positions[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  const uint8_t weights[] = {255, 255};
  MatrixFocusParameters p = e->matrixParameters;
  p.minTensorQuality = 1.0f;
  p.qualityPercentile = 0;
  // Two equal windows: the percentile of their qualities is their quality, and none lies below.
  Banks b = BankMatrix({120, 120}, {4.0, 4.0});
  // The returned position is ignored; the test looks at the flag that tells whether the default
  // was used.
  e->tensorFocusLensPosition(b.scores, 2, weights, 2, positions, 9, p, nullptr, false, false);
  EXPECT_EQ(e->matrixDefaultPositionUsed, 1);
}

TEST(AFTensorDecision, EdgeCheckRejectsAPeakAtTheEnd) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  const uint16_t positions[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  const uint8_t weights[] = {255};
  MatrixFocusParameters p = e->matrixParameters;
  Banks b = BankMatrix({255}, {4.0});
  MatrixFocusDebug debug{};
  // The first of the two trailing flags is set here and not in the other tensor tests. The curve
  // rises up to the last position, 255, so the quality of all ten banks must be zero.
  e->tensorFocusLensPosition(b.scores, 1, weights, 1, positions, 9, p, &debug, true, false);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(debug.bankQuality[k][0], 0u) << k;
}

TEST(AFTensorDecision, BlurRegionPathRejectsSpreadPeaks) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  MatrixFocusParameters p = e->matrixParameters;
  const uint64_t peaks[] = {230, 110, 100};  // Sample deviation 72: undecided.
  EXPECT_EQ(e->RegionPosition(peaks, 3, p), 0);
  const uint64_t close[] = {110, 105, 100};
  // Three values have the ranks 83.3, 50 and 16.7. The 75th percentile lies three quarters of the
  // way from 105 to 110, and 108.75 rounds to 109.
  EXPECT_EQ(e->RegionPosition(close, 3, p), 109);  // 75th percentile of 110, 105, 100: 108.75.
}

// Dropping the largest of a single window's scores leaves nothing to average, so the curve has no
// peak and the result is 0.
TEST(AFTensorDecision, QuadraneWithOneWindowHasAFlatCurve) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  const uint16_t positions[] = {10, 20, 30};
  const uint32_t scores[] = {5, 9, 7};
  sFilterBankMatrixAFScores banks{};
  banks.quadrane = scores;
  MatrixFocusParameters p = e->matrixParameters;
  EXPECT_EQ(e->quadraneFocusLensPosition(banks, 1, nullptr, 1, positions, 3, p, nullptr), 0);
  // Three windows: the trimmed mean drops each position's largest.
  const uint32_t three[] = {90, 10, 10, 100, 60, 60, 80, 50, 50};
  banks.quadrane = three;
  // Trimmed means 10, 60, 50: the log-parabola's vertex, computed here.
  const double l1 = std::log(10.0), l2 = std::log(60.0), l3 = std::log(50.0);
  // The closed form for three equally spaced points around 20 with step 10. It gives about 24.1,
  // so the expected position is 24.
  const double vertex = 20 + 10 * (l1 - l3) / (2 * (l1 - 2 * l2 + l3));
  EXPECT_EQ(e->quadraneFocusLensPosition(banks, 3, nullptr, 3, positions, 3, p, nullptr),
            std::lround(vertex));
}

}  // namespace
}  // namespace af_test
