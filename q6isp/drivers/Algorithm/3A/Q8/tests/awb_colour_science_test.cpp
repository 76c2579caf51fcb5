// The engine's colour-science constants against their sources: the Planckian locus integrated
// from Planck's law and the CIE 1931 2° colour-matching functions, and the conversion matrices
// derived from the published primaries and whites (solved with LAPACK).
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv,
                       double* b, const int* ldb, int* info);

namespace {
using Matrix = std::array<double, 9>;  // row-major

/// A⁻¹ B by LAPACK.
Matrix Solve(const Matrix& a, const Matrix& b) {
  double ac[9];
  double bc[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      ac[3 * c + r] = a[3 * r + c];
      bc[3 * c + r] = b[3 * r + c];
    }
  }
  const int n = 3;
  int pivots[3];
  int info = -1;
  dgesv_(&n, &n, ac, &n, pivots, bc, &n, &info);
  EXPECT_EQ(info, 0);
  Matrix out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[3 * r + c] = bc[3 * c + r];
  }
  return out;
}

Matrix Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

/// Linear RGB to XYZ of primaries (x, y) with white (x, y), scaled so that white has Y = 1.
Matrix RgbToXYZ(const double (&p)[3][2], const double (&w)[2]) {
  Matrix m{};
  for (int k = 0; k < 3; ++k) {
    m[k] = p[k][0] / p[k][1];
    m[3 + k] = 1;
    m[6 + k] = (1 - p[k][0] - p[k][1]) / p[k][1];
  }
  const Matrix white = {w[0] / w[1], 0, 0, 1, 0, 0, (1 - w[0] - w[1]) / w[1], 0, 0};
  const Matrix s = Solve(m, white);  // first column: the primaries' scales
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[3 * r + c] *= s[3 * c];
  }
  return m;
}

constexpr double kD65[2] = {0.3127, 0.3290};
constexpr double kBT709[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
constexpr double kP3[3][2] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
constexpr double kBT2020[3][2] = {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};

void ExpectMatrix(const float* stored, const Matrix& derived, double tolerance) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(stored[k], derived[k], tolerance) << "entry " << k;
}

TEST(AWBColourScience, ConversionMatricesFollowFromThePublishedPrimaries) {
  const Matrix srgb = RgbToXYZ(kBT709, kD65);
  ExpectMatrix(q6isp::_sRGB_to_XYZ_Transform, srgb, 1e-4);
  ExpectMatrix(q6isp::_XYZ_to_sRGB_Transform, Solve(srgb, Identity()), 1e-4);
  ExpectMatrix(q6isp::_sRGB_to_P3D65_Transform, Solve(RgbToXYZ(kP3, kD65), srgb), 1e-5);
  ExpectMatrix(q6isp::_sRGB_to_Rec2020_Transform, Solve(RgbToXYZ(kBT2020, kD65), srgb), 1e-5);
}

TEST(AWBColourScience, BradfordInverseIsTheInverse) {
  Matrix bradford{};
  for (int k = 0; k < 9; ++k) bradford[k] = q6isp::_Bradford_Transform[k];
  const Matrix published = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                            0.0367, 0.0389, -0.0685, 1.0296};
  ExpectMatrix(q6isp::_Bradford_Transform, published, 1e-7);
  ExpectMatrix(q6isp::_Bradford_Inverse_Transform, Solve(bradford, Identity()), 1e-6);
}

/// The CIE 1931 2° colour-matching functions, 360-830 nm in 5 nm steps.
std::array<std::vector<double>, 3> ColourMatchingFunctions() {
  std::ifstream file("/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t begin = text.find("BEGIN_DATA\n");
  std::istringstream data(text.substr(begin + 11));
  std::array<std::vector<double>, 3> cmf;
  for (auto& row : cmf) {
    row.resize(95);
    for (double& v : row) data >> v;
  }
  return cmf;
}

TEST(AWBColourScience, PlanckianLocusTableMatchesPlancksLawAndTheStandardObserver) {
  const auto cmf = ColourMatchingFunctions();
  ASSERT_EQ(cmf[2].size(), 95u);
  ASSERT_NEAR(cmf[1][39], 1.0, 1e-9);  // ȳ peaks at 555 nm
  for (const auto& entry : q6isp::_CCT2xyTable) {
    double sum[3] = {};
    for (int i = 0; i < 95; ++i) {
      const double lambda = (360 + 5 * i) * 1e-9;
      // 0 mired is the limit of an infinite temperature, λ^-4.
      const double power =
          entry.mired == 0
              ? std::pow(lambda, -4)
              : std::pow(lambda, -5) / std::expm1(1.4388e-2 / (lambda * 1e6 / entry.mired));
      for (int k = 0; k < 3; ++k) sum[k] += power * cmf[k][i];
    }
    const double total = sum[0] + sum[1] + sum[2];
    EXPECT_NEAR(entry.x, sum[0] / total, 2e-6) << entry.mired << " mired";
    EXPECT_NEAR(entry.y, sum[1] / total, 2e-6) << entry.mired << " mired";
  }
  // Illuminant A (2,856 K) lies on the locus at (0.44757, 0.40745).
  EXPECT_NEAR(q6isp::_CCT2xyTable[20].x, 0.44757, 5e-4);
  EXPECT_NEAR(q6isp::_CCT2xyTable[20].y, 0.40745, 5e-4);
}

TEST(AWBColourScience, LogarithmTableIsThirtyTwoLog2Rounded) {
  EXPECT_EQ(q6isp::_log2Lut[0], 0);
  EXPECT_EQ(q6isp::_log2Lut[1], 16);
  for (int i = 2; i < 256; ++i) {
    const double want = std::min(255.0, std::floor(32 * std::log2(i) + 0.5));
    EXPECT_EQ(q6isp::_log2Lut[i], want) << i;
  }
}

}  // namespace
