// The generators' matrix arithmetic.
#include "q6isp/tools/synthetic_data/linear_algebra.h"

#include <cmath>

#include "q6isp/tools/synthetic_data/data_writer.h"

extern "C" {
// Provides the dense matrix operations behind the controller designs, on row-major storage.
// Results are returned as new matrices; Place alone writes into its argument. Solve and
// Eigenvalues go through LAPACK, which expects column-major arrays and overwrites its inputs, so
// both work on copies from ColumnMajor. Mismatched sizes and LAPACK failures stop the tool through
// Require.
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* wr, double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr,
            double* work, const int* lwork, int* info);
}

namespace synthetic {

namespace {

/// Column-major copy for LAPACK.
std::vector<double> ColumnMajor(const Matrix& a) {
  std::vector<double> out(a.value.size());
  for (int i = 0; i < a.rows; ++i) {
    // In a 2 × 3 matrix, element (0, 1) moves from row-major index 1 to index 2.
    for (int j = 0; j < a.columns; ++j) out[static_cast<size_t>(j) * a.rows + i] = a(i, j);
  }
  return out;
}

}  // namespace

Matrix Matrix::Identity(int n) {
  Matrix m(n, n);
  for (int i = 0; i < n; ++i) m(i, i) = 1.0;
  return m;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
  Require(a.columns == b.rows, "matrix product of mismatched sizes");
  Matrix m(a.rows, b.columns);
  for (int i = 0; i < a.rows; ++i) {
    for (int k = 0; k < a.columns; ++k) {
      // Accumulates, relying on the constructor having zeroed m.
      for (int j = 0; j < b.columns; ++j) m(i, j) += a(i, k) * b(k, j);
    }
  }
  return m;
}

Matrix operator+(const Matrix& a, const Matrix& b) {
  // Both dimensions are compared because a 2 × 3 and a 3 × 2 matrix hold equally many values.
  Require(a.rows == b.rows && a.columns == b.columns, "matrix sum of mismatched sizes");
  Matrix m = a;
  for (size_t i = 0; i < m.value.size(); ++i) m.value[i] += b.value[i];
  return m;
}

Matrix operator-(const Matrix& a, const Matrix& b) { return a + Scaled(b, -1.0); }

Matrix Scaled(const Matrix& a, double s) {
  Matrix m = a;
  for (double& v : m.value) v *= s;
  return m;
}

Matrix Transposed(const Matrix& a) {
  Matrix m(a.columns, a.rows);
  for (int i = 0; i < a.rows; ++i) {
    for (int j = 0; j < a.columns; ++j) m(j, i) = a(i, j);
  }
  return m;
}

void Place(Matrix& into, int r0, int c0, const Matrix& a) {
  Require(r0 + a.rows <= into.rows && c0 + a.columns <= into.columns, "block outside matrix");
  for (int i = 0; i < a.rows; ++i) {
    for (int j = 0; j < a.columns; ++j) into(r0 + i, c0 + j) = a(i, j);
  }
}

Matrix Exponential(const Matrix& a) {
  double norm = 0.0;
  for (const double v : a.value) norm = std::fmax(norm, std::fabs(v));
  int squarings = 0;
  // The largest element times the row count bounds the row-sum norm of a square matrix. Halving
  // until it is at most 0.5 makes the series converge fast: the 70 Hz hold at 1 ms starts near 580
  // and takes 11 halvings.
  while (norm * a.rows > 0.5) {
    norm /= 2.0;
    ++squarings;
  }
  const Matrix x = Scaled(a, std::ldexp(1.0, -squarings));
  Matrix sum = Matrix::Identity(a.rows);
  Matrix term = Matrix::Identity(a.rows);
  for (int k = 1; k <= 20; ++k) {
    // Builds x^k / k! from the previous term; with the norm at most 0.5, what follows the
    // twentieth term is far below double precision.
    term = Scaled(term * x, 1.0 / k);
    sum = sum + term;
  }
  // Undoes the scaling, as e^a = (e^(a/2^s))^(2^s).
  for (int i = 0; i < squarings; ++i) sum = sum * sum;
  return sum;
}

Matrix Solve(const Matrix& a, const Matrix& b) {
  Require(a.rows == a.columns && a.rows == b.rows, "solve of mismatched sizes");
  std::vector<double> lu = ColumnMajor(a);
  std::vector<double> x = ColumnMajor(b);
  std::vector<int> pivots(a.rows);
  const int n = a.rows;
  const int nrhs = b.columns;
  int info = 0;
  // On return lu holds the factors and x the solution, still column by column. A positive info
  // reports an exactly zero pivot, so a nearly singular matrix still passes.
  dgesv_(&n, &nrhs, lu.data(), &n, pivots.data(), x.data(), &n, &info);
  Require(info == 0, "a singular system");
  Matrix m(b.rows, b.columns);
  for (int i = 0; i < m.rows; ++i) {
    for (int j = 0; j < m.columns; ++j) m(i, j) = x[static_cast<size_t>(j) * n + i];
  }
  return m;
}

std::vector<std::complex<double>> Eigenvalues(const Matrix& a) {
  Require(a.rows == a.columns, "eigenvalues of a matrix that is not square");
  std::vector<double> m = ColumnMajor(a);
  const int n = a.rows;
  // Without eigenvectors dgeev needs at least 3n of workspace; 8n leaves it room for blocked
  // steps.
  std::vector<double> wr(n), wi(n), work(static_cast<size_t>(8) * n);
  const int lwork = static_cast<int>(work.size());
  const int one = 1;
  int info = 0;
  // "N" twice asks for no eigenvectors, so their arrays may be null, but their leading dimensions
  // must still be at least 1.
  dgeev_("N", "N", &n, m.data(), &n, wr.data(), wi.data(), nullptr, &one, nullptr, &one,
         work.data(), &lwork, &info);
  Require(info == 0, "dgeev failed");
  std::vector<std::complex<double>> values;
  for (int i = 0; i < n; ++i) values.emplace_back(wr[i], wi[i]);
  return values;
}

double SpectralRadius(const Matrix& a) {
  double radius = 0.0;
  // The magnitude counts complex pairs too; a discrete-time loop is stable when the result is
  // below 1.
  for (const auto& v : Eigenvalues(a)) radius = std::fmax(radius, std::abs(v));
  return radius;
}

Matrix RoundedToFloat(const Matrix& a) {
  Matrix m = a;
  // The value goes to float and back, so later double arithmetic sees the coefficients as single
  // precision holds them.
  for (double& v : m.value) v = static_cast<float>(v);
  return m;
}

}  // namespace synthetic
