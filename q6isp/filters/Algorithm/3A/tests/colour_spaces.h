// The linear BT.709-to-Display-P3 matrix, derived from the published primaries and the D65 white
// of both spaces (chromaticities x, y), with the inverses by LAPACK: T = P3^-1 x BT.709, each the
// matrix from linear RGB to XYZ.
#pragma once

#include <array>

namespace test3a {

extern "C" void dgesv_(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb,
                       int* info);

/// Column-major 3 x 3.
using Matrix3 = std::array<double, 9>;

/// A x = B for 3 x 3 A and B, column-major; B becomes x.
inline Matrix3 Solve(Matrix3 a, Matrix3 b, int columns = 3) {
  int n = 3, nrhs = columns, lda = 3, ldb = 3, info = 0;
  int pivots[3];
  dgesv_(&n, &nrhs, a.data(), &lda, pivots, b.data(), &ldb, &info);
  return b;
}

/// RGB to XYZ of primaries (x, y) r, g, b and white w, column-major.
inline Matrix3 RgbToXyz(const double (&primaries)[3][2], const double (&white)[2]) {
  Matrix3 m{};
  for (int c = 0; c < 3; ++c) {
    const double x = primaries[c][0], y = primaries[c][1];
    m[3 * c + 0] = x / y;
    m[3 * c + 1] = 1;
    m[3 * c + 2] = (1 - x - y) / y;
  }
  const Matrix3 w{white[0] / white[1], 1, (1 - white[0] - white[1]) / white[1]};
  const Matrix3 s = Solve(m, w, 1);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) m[3 * c + r] *= s[c];
  }
  return m;
}

/// Row-major T.
inline std::array<double, 9> Bt709ToDisplayP3() {
  static constexpr double kD65[2] = {0.3127, 0.3290};
  static constexpr double kBt709[3][2] = {{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}};
  static constexpr double kP3[3][2] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
  const Matrix3 t = Solve(RgbToXyz(kP3, kD65), RgbToXyz(kBt709, kD65));
  std::array<double, 9> rows{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) rows[3 * r + c] = t[3 * c + r];
  }
  return rows;
}

}  // namespace test3a
