// The decomposition against LAPACK's dgesvd on random matrices of every order: the same values,
// the same singular vectors up to their signs, and U·S·Vᵀ giving the matrix back; and the fit's
// own case, a 9 × 9 matrix whose last three columns are zero.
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

Decomposition Ours(std::vector<double> a, int n) {
  Decomposition d{std::vector<double>(n * n), std::vector<double>(n), std::vector<double>(n * n)};
  const std::vector<double> before = a;
  EXPECT_EQ(svd_os(n, a.data(), d.u.data(), d.s.data(), d.vt.data()), 0);
  EXPECT_EQ(a, before);
  return d;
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
  for (int trial = 0; trial < 1000; ++trial) {
    const int n = 1 + trial % 9;
    SCOPED_TRACE(trial);
    std::vector<double> a(n * n);
    for (double& x : a) x = entry(random) * (trial % 3 == 0 ? 1e3 : 1.0);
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

TEST(SvdOs, OrdersOutsideOneToNineAreRefused) {
  double a[100] = {}, u[100], s[10], v[100];
  EXPECT_EQ(svd_os(0, a, u, s, v), -1);
  EXPECT_EQ(svd_os(10, a, u, s, v), -1);
  EXPECT_EQ(svd_os(-3, a, u, s, v), -1);
  a[0] = -2.5;
  ASSERT_EQ(svd_os(1, a, u, s, v), 0);
  EXPECT_EQ(s[0], 2.5);
  EXPECT_EQ(u[0] * v[0], -1.0);
}

}  // namespace
