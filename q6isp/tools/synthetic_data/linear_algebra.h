// Dense matrices in double precision for the generators' designs, with LAPACK behind the
// eigenvalues and the linear solves.
#pragma once

#include <complex>
#include <vector>

namespace synthetic {

/// Row-major, `rows` × `columns`.
struct Matrix {
  int rows = 0;
  int columns = 0;
  std::vector<double> value;

  Matrix() = default;
  Matrix(int r, int c) : rows(r), columns(c), value(static_cast<size_t>(r) * c, 0.0) {}
  static Matrix Identity(int n);
  double& operator()(int i, int j) { return value[static_cast<size_t>(i) * columns + j]; }
  double operator()(int i, int j) const { return value[static_cast<size_t>(i) * columns + j]; }
};

Matrix operator*(const Matrix& a, const Matrix& b);
Matrix operator+(const Matrix& a, const Matrix& b);
Matrix operator-(const Matrix& a, const Matrix& b);
Matrix Scaled(const Matrix& a, double s);
Matrix Transposed(const Matrix& a);
/// Rows [r0, r0 + rows) and columns [c0, c0 + columns) of `a` written at (r0, c0) of `into`.
void Place(Matrix& into, int r0, int c0, const Matrix& a);
/// e^a by scaling and squaring of a Taylor series.
Matrix Exponential(const Matrix& a);
/// a⁻¹·b by LAPACK's dgesv; stops the tool when a is singular.
Matrix Solve(const Matrix& a, const Matrix& b);
/// The eigenvalues by LAPACK's dgeev.
std::vector<std::complex<double>> Eigenvalues(const Matrix& a);
/// The largest eigenvalue magnitude.
double SpectralRadius(const Matrix& a);
/// Each element rounded to single precision.
Matrix RoundedToFloat(const Matrix& a);

}  // namespace synthetic
