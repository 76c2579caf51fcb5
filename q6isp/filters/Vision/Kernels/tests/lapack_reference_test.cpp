// The solve and the eigen routine against LAPACK: sposv on random positive definite systems,
// ssyevx and dsyevx on random symmetric positive definite matrices with a known spectrum.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

extern "C" {
// LAPACK's Fortran routines take every argument by address, scalars included, and expect
// column-major matrices. This is why the callers keep named variables even for constants such as 1
// and 0.
void sposv_(const char* uplo, const int* n, const int* nrhs, float* a, const int* lda, float* b,
            const int* ldb, int* info);
void ssyevx_(const char* jobz, const char* range, const char* uplo, const int* n, float* a,
             const int* lda, const float* vl, const float* vu, const int* il, const int* iu,
             const float* abstol, int* m, float* w, float* z, const int* ldz, float* work,
             const int* lwork, int* iwork, int* ifail, int* info);
void dsyevx_(const char* jobz, const char* range, const char* uplo, const int* n, double* a,
             const int* lda, const double* vl, const double* vu, const int* il, const int* iu,
             const double* abstol, int* m, double* w, double* z, const int* ldz, double* work,
             const int* lwork, int* iwork, int* ifail, int* info);
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
void dorgqr_(const int* m, const int* n, const int* k, double* a, const int* lda, const double* tau,
             double* work, const int* lwork, int* info);
}

namespace {

/// A random orthogonal matrix of order n, column-major: Q of the QR of a Gaussian matrix.
std::vector<double> RandomOrthogonal(int n, std::mt19937& random) {
  std::normal_distribution<double> normal;
  std::vector<double> q(n * n), tau(n), work(64 * n);
  for (double& x : q) x = normal(random);
  int lwork = 64 * n, info = 0;
  // The factorisation leaves Q as reflectors below the diagonal of q, with their factors in tau.
  // The next call expands exactly these into the explicit matrix, so both must run in this order
  // on the same arrays.
  dgeqrf_(&n, &n, q.data(), &n, tau.data(), work.data(), &lwork, &info);
  dorgqr_(&n, &n, &n, q.data(), &n, tau.data(), work.data(), &lwork, &info);
  return q;
}

/// Q·diag(λ)·Qᵀ rounded to single precision, column-major and symmetric.
std::vector<float> WithSpectrum(const std::vector<double>& q, const std::vector<double>& lambda) {
  const int n = static_cast<int>(lambda.size());
  std::vector<float> a(n * n);
  for (int r = 0; r < n; ++r) {
    // Only the lower triangle is computed and each value is stored twice, so the result is exactly
    // symmetric; two separate sums could round differently.
    for (int c = 0; c <= r; ++c) {
      double sum = 0;
      // Column k of q is the eigenvector that belongs to lambda[k].
      for (int k = 0; k < n; ++k) sum += q[r + k * n] * lambda[k] * q[c + k * n];
      a[r + c * n] = a[c + r * n] = static_cast<float>(sum);
    }
  }
  return a;
}

/// A spectrum in [1, 10⁴] whose two lowest values lie at least 10⁻²·λmax apart.
std::vector<double> Spectrum(int n, std::mt19937& random) {
  std::uniform_real_distribution<double> uniform(1.0, 1e4);
  // Draws whole spectra until one has the required gap, and needs n ≥ 2 because it reads
  // lambda[1]. The gap keeps the lowest eigenvector well determined: with nearly equal
  // eigenvalues, small rounding errors turn it a long way. A largest value of 9000, for example,
  // requires a gap of at least 90.
  for (;;) {
    std::vector<double> lambda(n);
    for (double& x : lambda) x = uniform(random);
    std::sort(lambda.begin(), lambda.end());
    if (lambda[1] - lambda[0] >= 1e-2 * lambda[n - 1]) return lambda;
  }
}

struct Eigenpair {
  double value;
  std::vector<double> vector;
};

// The matrix is taken by value because ssyevx destroys the triangle it reads.
Eigenpair LapackSingle(std::vector<float> a, int n) {
  // 8·n floats is the smallest workspace that ssyevx accepts, next to 5·n integers in iwork.
  const int one = 1, lwork = 8 * n;
  const float none = 0, abstol = 0;
  int m = 0, info = 0;
  std::vector<float> w(n), z(n), work(lwork);
  std::vector<int> iwork(5 * n), ifail(n);
  // Range "I" with both index bounds at 1 selects the first eigenvalue in ascending order, the
  // smallest. The value bounds are then ignored, and z needs room for one column only.
  ssyevx_("V", "I", "L", &n, a.data(), &n, &none, &none, &one, &one, &abstol, &m, w.data(),
          z.data(), &n, work.data(), &lwork, iwork.data(), ifail.data(), &info);
  EXPECT_EQ(info, 0);
  return {w[0], std::vector<double>(z.begin(), z.end())};
}

Eigenpair LapackDouble(const std::vector<float>& single, int n) {
  // Widening the single-precision matrix, rather than rebuilding it in double, gives all the
  // solvers the same input, so the rounding of the matrix does not count as solver error.
  std::vector<double> a(single.begin(), single.end());
  const int one = 1, lwork = 8 * n;
  const double none = 0, abstol = 0;
  int m = 0, info = 0;
  std::vector<double> w(n), z(n), work(lwork);
  std::vector<int> iwork(5 * n), ifail(n);
  dsyevx_("V", "I", "L", &n, a.data(), &n, &none, &none, &one, &one, &abstol, &m, w.data(),
          z.data(), &n, work.data(), &lwork, iwork.data(), ifail.data(), &info);
  EXPECT_EQ(info, 0);
  return {w[0], z};
}

// An eigenvector is determined only up to its sign, so the absolute value is taken: unit vectors
// along the same line give 1 whichever way they point.
double AbsDot(const std::vector<float>& a, const std::vector<double>& b) {
  double sum = 0;
  for (size_t i = 0; i < b.size(); ++i) sum += a[i] * b[i];
  return std::fabs(sum);
}

TEST(MinimumEigenpair, AgreesWithSsyevxAndDsyevxOnTwoThousandMatrices) {
  std::mt19937 random(2024);
  double worstValue = 0, worstVector = 1;
  for (int trial = 0; trial < 2000; ++trial) {
    // Cycles through the supported orders: trial 0 has order 8, trial 8 has order 16 and trial 9
    // starts again at 8.
    const int n = 8 + trial % 9;
    const std::vector<double> lambda = Spectrum(n, random);
    const std::vector<float> a = WithSpectrum(RandomOrthogonal(n, random), lambda);
    const Eigenpair single = LapackSingle(a, n), twice = LapackDouble(a, n);
    // The routine destroys its matrix, so it works on a copy.
    std::vector<float> ours = a, w(1, -1.0f), z(n, 0.0f);
    ASSERT_EQ(lapacklite_positive_definite_minimum_eigenvalue_vector(n, ours.data(), w.data(),
                                                                     z.data(), 0.0f),
              0);
    const double lambdaMax = lambda[n - 1];
    for (const Eigenpair* reference : {&single, &twice}) {
      // The error is measured against the largest eigenvalue, because single-precision rounding
      // scales with the size of the whole matrix and not with its smallest eigenvalue. With a
      // largest value of 5000 the limit of 2e-5 allows 0.1.
      const double error = std::fabs(w[0] - reference->value) / lambdaMax;
      const double alignment = AbsDot(z, reference->vector);
      worstValue = std::max(worstValue, error);
      worstVector = std::min(worstVector, alignment);
      ASSERT_LE(error, 2e-5) << "trial " << trial << " order " << n;
      // A cosine of at least 0.9999 means an angle of at most about 0.014 radians between the two
      // vectors.
      ASSERT_GE(alignment, 1 - 1e-4) << "trial " << trial << " order " << n;
    }
  }
  RecordProperty("worst_value_error", std::to_string(worstValue));
  RecordProperty("worst_vector_alignment", std::to_string(worstVector));
}

TEST(MinimumEigenpair, OrdersOutsideEightToSixteenWriteNothing) {
  // 7 and 17 lie directly outside the accepted range; 0 and -1 are degenerate orders. The buffers
  // are sized for 17, the largest of them.
  for (const int n : {7, 17, 0, -1}) {
    std::vector<float> a(17 * 17, 3.0f), w(1, 5.0f), z(17, 7.0f);
    const auto before = a;
    EXPECT_EQ(lapacklite_positive_definite_minimum_eigenvalue_vector(n, a.data(), w.data(),
                                                                     z.data(), 0.0f),
              -1);
    EXPECT_EQ(a, before);
    EXPECT_EQ(w[0], 5.0f);
    EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](float x) { return x == 7.0f; }));
  }
}

/// A random SPD matrix of condition at most 100 (spectrum in [1, 100]).
std::vector<float> WellConditioned(int n, std::mt19937& random) {
  std::uniform_real_distribution<double> uniform(1.0, 100.0);
  std::vector<double> lambda(n);
  for (double& x : lambda) x = uniform(random);
  // Pinning both ends makes the condition number 100 for every n > 1, up to rounding. For n = 1
  // the single eigenvalue stays 1.
  lambda[0] = 1.0;
  if (n > 1) lambda[n - 1] = 100.0;
  return WithSpectrum(RandomOrthogonal(n, random), lambda);
}

TEST(PositiveDefiniteSolve, AgreesWithSposv) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> uniform(-10.0f, 10.0f);
  for (int n = 1; n <= 16; ++n) {
    for (int nrhs = 1; nrhs <= 4; ++nrhs) {
      for (int trial = 0; trial < 20; ++trial) {
        const std::vector<float> a = WellConditioned(n, random);
        std::vector<float> b(n * nrhs);
        for (float& x : b) x = uniform(random);
        // Both solvers overwrite A with their factor and B with the solution, so each gets its own
        // copies.
        std::vector<float> la = a, lb = b, oa = a, ob = b;
        int info = 0;
        sposv_("L", &n, &nrhs, la.data(), &n, lb.data(), &n, &info);
        ASSERT_EQ(info, 0);
        ASSERT_EQ(lapacklite_positive_definite_solve(n, nrhs, oa.data(), ob.data()), 0);
        for (int j = 0; j < nrhs; ++j) {
          float scale = 0;
          // The tolerance follows the largest entry of each solution column. A small entry next to
          // large ones carries their rounding error and would fail a test relative to itself.
          for (int r = 0; r < n; ++r) scale = std::max(scale, std::fabs(lb[r + j * n]));
          for (int r = 0; r < n; ++r) {
            ASSERT_NEAR(ob[r + j * n], lb[r + j * n], 1e-5f * scale)
                << "n " << n << " rhs " << j << " row " << r;
          }
        }
        // A holds 1/d on its diagonal: the product of the pivots is det A.
        double det = 1, ldet = 1;
        for (int r = 0; r < n; ++r) {
          det /= oa[r + r * n];
          // sposv factors A as L·Lᵀ, so the determinant is the product of the squared diagonal of
          // L. For A = 4 this side gives 2·2 = 4, and the other gives 1 / 0.25 = 4.
          ldet *= double(la[r + r * n]) * la[r + r * n];
        }
        EXPECT_NEAR(det / ldet, 1.0, 1e-4);
      }
    }
  }
}

TEST(PositiveDefiniteSolve, ReportsTheFailingLeadingMinorAsSposvDoes) {
  std::mt19937 random(5);
  for (int n = 1; n <= 16; ++n) {
    for (int k = 1; k <= n; ++k) {
      // Positive definite but for the k-th leading minor: a diagonal entry made too small.
      std::vector<float> a = WellConditioned(n, random);
      float& pivot = a[(k - 1) + (k - 1) * n];
      // The minors before k do not contain this entry and stay positive. The k-th pivot is this
      // entry minus a non-negative amount, hence negative, so the factorisation stops exactly at
      // k. An entry of 50 becomes -51.
      pivot = -std::fabs(pivot) - 1.0f;
      std::vector<float> b(n, 1.0f), la = a, lb = b;
      const int one = 1;
      int info = 0;
      sposv_("L", &n, &one, la.data(), &n, lb.data(), &n, &info);
      EXPECT_EQ(lapacklite_positive_definite_solve(n, 1, a.data(), b.data()), info)
          << "n " << n << " k " << k;
      // Confirms that the matrix fails where intended; agreement between the two solvers alone
      // would not show that.
      EXPECT_EQ(info, k);
    }
  }
}

TEST(PositiveDefiniteSolve, OneByOneLeavesTheReciprocalPivot) {
  float a = 4.0f, b = 8.0f;
  EXPECT_EQ(lapacklite_positive_definite_solve(1, 1, &a, &b), 0);
  // The pivot 4 and its reciprocal are powers of two, so 8 · 0.25 = 2 is exact and plain equality
  // holds.
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(a, 0.25f);
}

TEST(PositiveDefiniteSolve, ASecondMinorFailureStopsAfterTheFirstColumn) {
  // The second leading minor is 1·1 − 2·2 < 0; the third column never takes part.
  float a[9] = {1, 2, 0, 2, 1, 0, 0, 0, 5};
  float b[3] = {1, 1, 1};
  // The first pivot is 1 and l₁₀ is 2, so the second pivot is 1 − 2·2·1 = −3 and the solve returns
  // 2.
  EXPECT_EQ(lapacklite_positive_definite_solve(3, 1, a, b), 2);
  // Column 0 was reduced: B(1) −= l₁₀·B(0) with l₁₀ = 2; B(0) /= 1.
  EXPECT_EQ(b[0], 1.0f);
  EXPECT_EQ(b[1], -1.0f);
  EXPECT_EQ(b[2], 1.0f);
}

}  // namespace
