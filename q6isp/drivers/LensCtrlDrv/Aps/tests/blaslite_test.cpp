// The kernels against the plain definitions (BLAS's dgemv for the double function) and, bit for
// bit, against the lane order they promise.
#include "q6isp/drivers/LensCtrlDrv/Aps/blaslite.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

// The Fortran interface of BLAS: every argument goes by pointer, and matrices are stored column by
// column, as the kernels read them.
extern "C" void dgemv_(const char* trans, const int* m, const int* n, const double* alpha,
                       const double* a, const int* lda, const double* x, const int* incx,
                       const double* beta, double* y, const int* incy);

namespace {

// The generators are seeded with constants, so a failing trial can be repeated.
std::vector<float> Random(std::mt19937& rng, int n) {
  std::uniform_real_distribution<float> d(-100.0f, 100.0f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

/// The promised order: blocks of four lanes, two blocks lane-wise, (l0 + l2) + (l1 + l3), a
/// fifth or ninth product after.
float LaneOrderDot(const float* a, const float* b, int n) {
  // Two products don't fill a block of four lanes, so they are simply added in order.
  if (n == 2) return a[0] * b[0] + a[1] * b[1];
  float lane[4];
  for (int i = 0; i < 4; ++i) lane[i] = a[i] * b[i];
  if (n >= 8) {
    for (int i = 0; i < 4; ++i) lane[i] = lane[i] + a[4 + i] * b[4 + i];
  }
  // The order shows in the result: products 1e8, 1, −1e8, 1 give (1e8 − 1e8) + (1 + 1) = 2 here,
  // but 1 when summed from left to right in single precision.
  float sum = (lane[0] + lane[2]) + (lane[1] + lane[3]);
  // True for lengths 5 and 9 among those tested; their last product is added after the lanes are
  // joined.
  if (n % 4 == 1) sum = sum + a[n - 1] * b[n - 1];
  return sum;
}

template <int N>
void CheckDot(std::mt19937& rng) {
  for (int trial = 0; trial < 200; ++trial) {
    const std::vector<float> a = Random(rng, N), b = Random(rng, N);
    const float got = blaslite_dot<N>(a.data(), b.data());
    // Comparing bits is stricter than comparing floats, which would accept 0 for −0.
    EXPECT_EQ(std::bit_cast<uint32_t>(got),
              std::bit_cast<uint32_t>(LaneOrderDot(a.data(), b.data(), N)))
        << N;
    // The plain sum in double guards against an error shared by the kernel and LaneOrderDot. Its
    // tolerance follows the sum of magnitudes, because terms that cancel leave a small result with
    // a comparatively large rounding error.
    double plain = 0.0, scale = 0.0;
    for (int i = 0; i < N; ++i) {
      plain += double{a[i]} * b[i];
      scale += std::fabs(double{a[i]} * b[i]);
    }
    EXPECT_NEAR(got, plain, 1e-6 * scale) << N;
  }
}

TEST(ApsBlaslite, DotsInTheirLaneOrder) {
  std::mt19937 rng(5);
  CheckDot<2>(rng);
  CheckDot<4>(rng);
  CheckDot<5>(rng);
  CheckDot<8>(rng);
  CheckDot<9>(rng);
}

template <int R, int C>
void CheckMulAdd(std::mt19937& rng) {
  // 111 selects the product as stored; 112 and the arbitrary 7 must both take the transposed path.
  for (const uint32_t t : {111u, 112u, 7u}) {
    const bool plain = t == 111;
    const int in = plain ? C : R;
    const int out = plain ? R : C;
    const std::vector<float> a = Random(rng, R * C), x = Random(rng, in);
    std::vector<float> y = Random(rng, out);
    std::vector<float> expected = y;
    // Column by column for the product as stored; a lane-order dot and then y for the other.
    for (int j = 0; j < C; ++j) {
      // Each column is added straight onto y, so the old y takes part from the first rounding. The
      // transposed form finishes its dot before y is added.
      if (plain) {
        for (int i = 0; i < R; ++i) expected[i] = expected[i] + a[j * R + i] * x[j];
      } else {
        expected[j] = LaneOrderDot(&a[j * R], x.data(), R) + expected[j];
      }
    }
    // The index is taken before the extra element is appended. The pointer is fetched only
    // afterwards, since push_back may move the data.
    const size_t guard = y.size();
    y.push_back(12345.0f);  // nothing past the outputs is written
    blaslite_matrix_vector_mul_add<R, C>(static_cast<BLASLITE_TRANSPOSE>(t), a.data(), x.data(),
                                         y.data());
    EXPECT_EQ(y[guard], 12345.0f);
    for (int i = 0; i < out; ++i) {
      EXPECT_EQ(std::bit_cast<uint32_t>(y[i]), std::bit_cast<uint32_t>(expected[i]))
          << R << "x" << C << " t " << t << " i " << i;
    }
  }
}

// Includes each shape the state-space cores use: 4×4, 4×2, 4×3, 8×8 and 8×2.
TEST(ApsBlaslite, MatrixVectorProductsOfEverySize) {
  std::mt19937 rng(9);
  CheckMulAdd<4, 4>(rng);
  CheckMulAdd<4, 2>(rng);
  CheckMulAdd<4, 3>(rng);
  CheckMulAdd<8, 8>(rng);
  CheckMulAdd<8, 2>(rng);
  CheckMulAdd<5, 5>(rng);
  CheckMulAdd<5, 2>(rng);
  CheckMulAdd<9, 9>(rng);
  CheckMulAdd<9, 2>(rng);
}

TEST(ApsBlaslite, TransposeOfFourByTwoUpdatesTwoOutputs) {
  const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const float x[4] = {1, 1, 1, 1};
  // The columns sum to 10 and 26. The two −1 entries stand past the outputs and must survive,
  // since the transposed 4×2 has two results, not four.
  float y[4] = {0, 0, -1, -1};
  blaslite_matrix_vector_mul_add<4, 2>(BlasliteTrans, a, x, y);
  EXPECT_EQ(y[0], 10.0f);
  EXPECT_EQ(y[1], 26.0f);
  EXPECT_EQ(y[2], -1.0f);
  EXPECT_EQ(y[3], -1.0f);
}

TEST(ApsBlaslite, GeneralDoubleFunctionIsBlasGemv) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  struct Size {
    int r, c;
  };
  // The sizes that aren't square would expose exchanged row and column counts, which a square
  // matrix can hide.
  for (const Size size : {Size{5, 3}, Size{4, 4}, Size{9, 2}, Size{1, 7}, Size{6, 6}}) {
    for (const uint32_t t : {111u, 112u}) {
      std::vector<double> a(size.r * size.c);
      for (double& v : a) v = d(rng);
      const int in = t == 111 ? size.c : size.r;
      const int out = t == 111 ? size.r : size.c;
      std::vector<double> x(in), y(out);
      for (double& v : x) v = d(rng);
      for (double& v : y) v = d(rng);
      std::vector<double> reference = y;
      const double one = 1.0;
      const int inc = 1;
      // Alpha and beta are both 1, so dgemv adds A·x to y just as the kernel does. The reference
      // is copied from y before either call changes it.
      dgemv_(t == 111 ? "N" : "T", &size.r, &size.c, &one, a.data(), &size.r, x.data(), &inc, &one,
             reference.data(), &inc);
      blaslite_matrix_vector_mul_add(static_cast<BLASLITE_TRANSPOSE>(t), size.r, size.c, a.data(),
                                     x.data(), y.data());
      // A tolerance rather than equal bits, because a BLAS library is free to sum in its own
      // order.
      for (int i = 0; i < out; ++i) EXPECT_NEAR(y[i], reference[i], 1e-14) << size.r << size.c;
    }
  }
}

}  // namespace
