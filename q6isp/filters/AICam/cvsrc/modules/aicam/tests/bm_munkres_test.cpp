// The assignment against an exhaustive reference: the least total cost over all permutations,
// found by a dynamic programme over the subsets of columns in double precision.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_assoc.h"

namespace {

/// The least sum of cost[row][column(row)] over all permutations.
double BruteForceOptimum(const std::vector<float>& cost, uint32_t n) {
  std::vector<double> best(size_t{1} << n, INFINITY);
  best[0] = 0;
  for (uint32_t used = 0; used < (1u << n); ++used) {
    const uint32_t row = std::popcount(used);
    if (row >= n || std::isinf(best[used])) continue;
    for (uint32_t column = 0; column < n; ++column) {
      if (used & (1u << column)) continue;
      const uint32_t next = used | (1u << column);
      best[next] = std::min(best[next], best[used] + cost[row * n + column]);
    }
  }
  return best[(1u << n) - 1];
}

struct Solved {
  std::vector<uint32_t> assignment;  ///< Row of each column.
  int status;
  uint32_t steps;
};

Solved Solve(std::vector<float> cost, uint32_t n) {
  std::vector<uint8_t> work(bmMunkresWorkSize(n) + 3);
  Solved solved{std::vector<uint32_t>(n, 99), 0, 0};
  solved.status = bmMunkres(cost.data(), n, work.data() + 1, work.size() - 1,
                            solved.assignment.data(), n, &solved.steps);
  return solved;
}

/// Draws costs from a small set of values, so that rows, columns and optima tie.
std::vector<float> TiedCosts(std::mt19937_64& random, uint32_t n) {
  const int kind = std::uniform_int_distribution<int>(0, 3)(random);
  std::vector<float> cost(size_t{n} * n);
  std::uniform_int_distribution<int> level(0, kind == 0 ? 1 : kind == 1 ? 3 : 8);
  std::uniform_real_distribution<float> smooth(0.0f, 2.0f);
  for (float& value : cost) {
    value = kind == 3 ? smooth(random) : level(random) * 0.25f;
  }
  if (kind == 2) {  // Filler rows of the association: 2.0 throughout.
    const uint32_t fillers = std::uniform_int_distribution<uint32_t>(0, n - 1)(random);
    for (uint32_t row = n - fillers; row < n; ++row) {
      for (uint32_t column = 0; column < n; ++column) cost[row * n + column] = 2.0f;
    }
  }
  return cost;
}

TEST(BmMunkres, FindsTheOptimalCostOfTiedMatricesOfOrderOneToEight) {
  std::mt19937_64 random(5000);
  for (int trial = 0; trial < 5000; ++trial) {
    const uint32_t n = 1 + trial % 8;
    const std::vector<float> cost = TiedCosts(random, n);
    const Solved solved = Solve(cost, n);
    ASSERT_EQ(solved.status, 0) << "trial " << trial;
    std::vector<bool> rowUsed(n);
    double total = 0;
    for (uint32_t column = 0; column < n; ++column) {
      const uint32_t row = solved.assignment[column];
      ASSERT_LT(row, n) << "trial " << trial;
      ASSERT_FALSE(rowUsed[row]) << "trial " << trial << ": row " << row << " twice";
      rowUsed[row] = true;
      total += cost[row * n + column];
    }
    ASSERT_NEAR(total, BruteForceOptimum(cost, n), 1e-4) << "trial " << trial << ", order " << n;
  }
}

TEST(BmMunkres, CompletesWhenTheProvisionalZerosHideAShortage) {
  // Two objects against five detections: after the reduction the three filler rows have zeros
  // only in columns 1 and 4, and the provisional zeros give five lines although those three rows
  // cannot all be placed on zeros.
  const std::vector<float> cost = {0.25f, 0.5f, 0.25f, 0.25f, 1.5f,  //
                                   0.25f, 0.5f, 0.25f, 0.25f, 2.0f,  //
                                   2,     2,    2,     2,     2,    2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  const Solved solved = Solve(cost, 5);
  ASSERT_EQ(solved.status, 0);
  double total = 0;
  for (uint32_t column = 0; column < 5; ++column)
    total += cost[solved.assignment[column] * 5 + column];
  EXPECT_DOUBLE_EQ(total, BruteForceOptimum(cost, 5));
}

TEST(BmMunkres, EqualOptimaGoToTheLowerRowsInColumnOrder) {
  // Both permutations cost 0: the search gives column 0 row 0, then column 1 the next free row,
  // having tried rows 0 (column 0), 0 and 1 (column 1).
  Solved solved = Solve({0, 0, 0, 0}, 2);
  EXPECT_EQ(solved.assignment, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(solved.steps, 3u);

  // Column 0's only zero is forced on row 1; column 1 takes row 0 from its list {0, 1}.
  solved = Solve({1, 0, 0, 0}, 2);
  EXPECT_EQ(solved.assignment, (std::vector<uint32_t>{1, 0}));

  // Every column forced: nothing is left to search, no row is tried.
  solved = Solve({0, 1, 1, 1, 0, 1, 1, 1, 0}, 3);
  EXPECT_EQ(solved.assignment, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(solved.steps, 0u);

  // Every permutation costs 3: ascending order decides.
  solved = Solve({1, 1, 1, 1, 1, 1, 1, 1, 1}, 3);
  EXPECT_EQ(solved.assignment, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(BmMunkres, OrdersZeroAndOneNeedNoWork) {
  uint32_t assignment[1] = {7};
  float cost[1] = {0.4f};
  EXPECT_EQ(bmMunkres(cost, 0, nullptr, 0, assignment, 1, nullptr), 0);
  EXPECT_EQ(assignment[0], 7u);
  EXPECT_EQ(bmMunkres(cost, 1, nullptr, 0, assignment, 1, nullptr), 0);
  EXPECT_EQ(assignment[0], 0u);
}

TEST(BmMunkres, RefusesAWorkBufferOrAssignmentTooSmall) {
  std::vector<float> cost(9, 1.0f);
  std::vector<uint8_t> work(bmMunkresWorkSize(3));
  uint32_t assignment[3];
  EXPECT_EQ(bmMunkres(cost.data(), 3, work.data(), work.size() - 1, assignment, 3, nullptr), -1);
  EXPECT_EQ(bmMunkres(cost.data(), 3, work.data(), work.size(), assignment, 2, nullptr), -1);
}

}  // namespace
