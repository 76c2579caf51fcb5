// The intrinsic calibration's surface fit against LAPACK's least squares on the pattern's nine
// points, and the two small matrix routines.
#include "q6isp/drivers/LensCtrlDrv/lens_calibration_matrices.h"

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

extern "C" void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a,
                       const int* lda, double* b, const int* ldb, double* work, const int* lwork,
                       int* info);

namespace {

// The stabiliser pattern in µm.
constexpr double kX[9] = {0, 85, 60, 0, -60, -85, -60, 0, 60};
constexpr double kY[9] = {0, 0, 60, 85, 60, 0, -60, -85, -60};

TEST(QuadraticSurfaceFit, IsLapacksLeastSquaresSolution) {
  std::mt19937_64 random(2029);
  std::normal_distribution<double> noise(0.0, 0.3);
  for (int trial = 0; trial < 20; ++trial) {
    const double truth[6] = {12.5, 0.02, -1e-4, -0.03, 2e-4, 5e-5};
    double z[9];
    for (int i = 0; i < 9; ++i) {
      const double x = kX[i], y = kY[i];
      z[i] = truth[0] + truth[1] * x + truth[2] * x * x + truth[3] * y + truth[4] * x * y +
             truth[5] * y * y + (trial == 0 ? 0 : noise(random));
    }
    double q[6];
    SurfaceFitWork fit;
    QuadraticSurfaceFit(kX, kY, z, q, fit);
    // LAPACK's QR least squares of the 9 × 6 problem (column-major).
    double a[54];
    for (int i = 0; i < 9; ++i) {
      const double row[6] = {1, kX[i], kX[i] * kX[i], kY[i], kX[i] * kY[i], kY[i] * kY[i]};
      for (int j = 0; j < 6; ++j) a[j * 9 + i] = row[j];
    }
    double b[9];
    std::copy(std::begin(z), std::end(z), b);
    const int m = 9, n = 6, one = 1, lwork = 256;
    int info = 0;
    double work[256];
    dgels_("N", &m, &n, &one, a, &m, b, &m, work, &lwork, &info);
    ASSERT_EQ(info, 0);
    for (int j = 0; j < 6; ++j) {
      EXPECT_NEAR(q[j], b[j], 1e-9 * std::max(1.0, std::fabs(b[j]))) << trial << " " << j;
      if (trial == 0) EXPECT_NEAR(q[j], truth[j], 1e-9);
    }
  }
}

/// Coefficients linear in the normalised focus position u: q(u) = a + b u, known at the passes'
/// u1 and u2, give a at the first reference position (u = 0) and a + b at the second (u = 1).
/// Passes at one position (or none defined) keep their own coefficients.
TEST(CouplingAtReferences, LinearInTheFocusPositionElseEachPassOwn) {
  const double q1[6] = {7, 1, -2, 0.5, 10, 3};
  const double q2[6] = {9, 3, -2, 1.5, 20, -1};
  struct Case {
    double u1, u2;
    bool mapped;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{0.25, 0.75, true},
                        {1.2, -0.3, true},
                        {0.5, 0.5, false},
                        {inf, inf, false},
                        {std::nan(""), 0.2, false}};
  for (const Case& c : cases) {
    float atRef1[5], atRef2[5];
    CouplingAtReferences(q1, q2, c.u1, c.u2, atRef1, atRef2);
    for (int j = 1; j < 6; ++j) {
      if (c.mapped) {
        const double b = (q2[j] - q1[j]) / (c.u2 - c.u1);
        const double a = q1[j] - b * c.u1;
        EXPECT_NEAR(atRef1[j - 1], a, 1e-5 * std::max(1.0, std::fabs(a))) << c.u1 << " " << j;
        EXPECT_NEAR(atRef2[j - 1], a + b, 1e-5 * std::max(1.0, std::fabs(a + b))) << j;
      } else {
        EXPECT_EQ(atRef1[j - 1], static_cast<float>(q1[j])) << c.u1 << " " << j;
        EXPECT_EQ(atRef2[j - 1], static_cast<float>(q2[j])) << c.u1 << " " << j;
      }
    }
  }
}

TEST(CalibrationMatrices, TransposeInPlaceAndProductInOrder) {
  double m[81];
  for (int i = 0; i < 81; ++i) m[i] = i;
  Matrix9x9Transpose(m);
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 9; ++j) EXPECT_EQ(m[i * 9 + j], j * 9 + i);
  }
  const double a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::array<double, 16> c = Matrix4x4Multiply(a, identity);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c[i], a[i]);
  const std::array<double, 16> square = Matrix4x4Multiply(a, a);
  EXPECT_EQ(square[0], 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
  EXPECT_EQ(square[7], 5 * 4 + 6 * 8 + 7 * 12 + 8 * 16);
}

}  // namespace
