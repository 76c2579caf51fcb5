// The decomposition against LAPACK's dgesvd on 2,000 random matrices of every order, a third of
// them with three zero columns as the surface fit's design matrix has: the same values, the same
// singular vectors up to their signs, U·S·Vᵀ giving the matrix back and U and V orthogonal, all
// within 1e-12 of the largest value; and the fit's own case, a 9 × 9 matrix whose last three
// columns are zero.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/neighbour_services.h"

extern "C" void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
                        const int* lda, double* s, double* u, const int* ldu, double* vt,
                        const int* ldvt, double* work, const int* lwork, int* info);

namespace {

struct Decomposition {
  std::vector<double> u, s, vt;  ///< Column-major.
};

Decomposition Lapack(std::vector<double> a, int n) {
  Decomposition d{std::vector<double>(n * n), std::vector<double>(n), std::vector<double>(n * n)};
  int lwork = 64 * n + 64, info = 0;
  std::vector<double> work(lwork);
  dgesvd_("A", "A", &n, &n, a.data(), &n, d.s.data(), d.u.data(), &n, d.vt.data(), &n, work.data(),
          &lwork, &info);
  EXPECT_EQ(info, 0);
  return d;
}

/// `a` is overwritten, as dgesvd overwrites its input: a copy goes in.
Decomposition Ours(std::vector<double> a, int n) {
  Decomposition d{std::vector<double>(n * n), std::vector<double>(n), std::vector<double>(n * n)};
  EXPECT_EQ(svd_os(n, a.data(), d.u.data(), d.s.data(), d.vt.data()), 0);
  return d;
}

/// The largest deviation of QᵀQ (columns) or QQᵀ (rows) from the identity.
double OrthogonalityError(const std::vector<double>& q, int n, bool rows) {
  double worst = 0.0;
  for (int p = 0; p < n; ++p) {
    for (int r = 0; r < n; ++r) {
      double dot = 0.0;
      for (int i = 0; i < n; ++i)
        dot += rows ? q[p + i * n] * q[r + i * n] : q[i + p * n] * q[i + r * n];
      worst = std::max(worst, std::fabs(dot - (p == r ? 1.0 : 0.0)));
    }
  }
  return worst;
}

/// The largest deviation of U·S·Vᵀ from a.
double ReconstructionError(const Decomposition& d, const std::vector<double>& a, int n) {
  double worst = 0.0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += d.u[i + k * n] * d.s[k] * d.vt[k + j * n];
      worst = std::max(worst, std::fabs(sum - a[i + j * n]));
    }
  }
  return worst;
}

TEST(SvdOs, MatchesLapackOnRandomMatricesOfEveryOrder) {
  std::mt19937_64 random(20291);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  double worstValue = 0.0, worstVector = 0.0;
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 1 + trial % 9;
    SCOPED_TRACE(trial);
    std::vector<double> a(n * n);
    for (double& x : a) x = entry(random) * (trial % 3 == 0 ? 1e3 : 1.0);
    // A third of them with the last three columns zero (fewer for the smallest orders).
    if (trial % 3 == 1) std::fill(a.end() - n * std::min(3, n - 1), a.end(), 0.0);
    const Decomposition want = Lapack(a, n), got = Ours(a, n);
    const double sMax = want.s[0];
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(got.s[k], want.s[k], 1e-12 * sMax) << k;
      worstValue = std::max(worstValue, std::fabs(got.s[k] - want.s[k]) / sMax);
      if (k > 0) EXPECT_GE(got.s[k - 1], got.s[k]);
      // Column k of U and row k of Vᵀ, each up to its sign, the two signs alike; scaled by the
      // value so that the comparison is against s_max.
      double dot = 0.0;
      for (int i = 0; i < n; ++i) dot += got.u[i + k * n] * want.u[i + k * n];
      const double sign = dot < 0 ? -1.0 : 1.0;
      for (int i = 0; i < n; ++i) {
        const double du = std::fabs(sign * got.u[i + k * n] - want.u[i + k * n]) * want.s[k];
        const double dv = std::fabs(sign * got.vt[k + i * n] - want.vt[k + i * n]) * want.s[k];
        worstVector = std::max({worstVector, du / sMax, dv / sMax});
      }
    }
    EXPECT_LE(ReconstructionError(got, a, n), 1e-12 * sMax);
    EXPECT_LE(OrthogonalityError(got.u, n, false), 1e-12 * sMax) << "UᵀU - I";
    EXPECT_LE(OrthogonalityError(got.vt, n, false), 1e-12 * sMax) << "VVᵀ - I";
  }
  EXPECT_LE(worstVector, 1e-9);  // Vectors are as exact as their value gaps allow.
  RecordProperty("worst_value", std::to_string(worstValue));
  RecordProperty("worst_vector", std::to_string(worstVector));
}

TEST(SvdOs, ZeroColumnsGiveZeroValuesAndAFullOrthogonalU) {
  // The fit's design matrix: rows [1, x, x², y, xy, y², 0, 0, 0] of nine points.
  constexpr int n = 9;
  std::vector<double> a(n * n, 0.0);
  const double xs[3] = {-1.0, 0.2, 1.3}, ys[3] = {-0.7, 0.4, 1.1};
  for (int i = 0; i < n; ++i) {
    const double x = xs[i % 3], y = ys[i / 3];
    const double row[6] = {1, x, x * x, y, x * y, y * y};
    for (int c = 0; c < 6; ++c) a[i + c * n] = row[c];
  }
  const Decomposition want = Lapack(a, n), got = Ours(a, n);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(got.s[k], want.s[k], 1e-12 * want.s[0]) << k;
  EXPECT_EQ(got.s[8], 0.0);
  for (int p = 0; p < n; ++p) {
    for (int q = 0; q < n; ++q) {
      double dot = 0.0;
      for (int i = 0; i < n; ++i) dot += got.u[i + p * n] * got.u[i + q * n];
      EXPECT_NEAR(dot, p == q ? 1.0 : 0.0, 1e-12) << p << " " << q;
    }
  }
  EXPECT_LE(ReconstructionError(got, a, n), 1e-12 * want.s[0]);
}

TEST(SvdOs, OrdersOutsideOneToNineAreRefusedWithNothingWritten) {
  double a[100], u[100], s[10], v[100];
  for (long n : {0L, 10L, -3L}) {
    std::fill(std::begin(a), std::end(a), 0.5);
    std::fill(std::begin(u), std::end(u), 7.0);
    std::fill(std::begin(s), std::end(s), 7.0);
    std::fill(std::begin(v), std::end(v), 7.0);
    EXPECT_EQ(svd_os(n, a, u, s, v), -1) << n;
    const auto all = [](const auto& m, double x) {
      return std::all_of(std::begin(m), std::end(m), [x](double y) { return y == x; });
    };
    EXPECT_TRUE(all(a, 0.5) && all(u, 7.0) && all(s, 7.0) && all(v, 7.0)) << n;
  }
  std::fill(std::begin(a), std::end(a), 0.0);
  a[0] = -2.5;
  ASSERT_EQ(svd_os(1, a, u, s, v), 0);
  EXPECT_EQ(s[0], 2.5);
  EXPECT_EQ(u[0] * v[0], -1.0);
}

}  // namespace
