// The square-root-free Cholesky solve: LDLᵀ column by column with the forward elimination of the
// right-hand sides interleaved, then back substitution. Column-major, leading dimension n; only the
// lower triangle is read. A keeps the unit lower factor below its diagonal and 1/d on it.
#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

/// A column-major square matrix of order n, or n × columns right-hand sides.
struct Columns {
  float* m;
  int n;
  float& operator()(int r, int c) const { return m[r + c * n]; }
};

/// Step 1's column k: reduces the trailing lower triangle by column k; the next pivot is formed
/// first.
void ReduceTrailing(const Columns& a, int k, float d) {
  const int n = a.n;
  a(k + 1, k + 1) -= a(k + 1, k) * a(k + 1, k) / d;
  for (int r = k + 2; r < n; ++r) {
    a(r, k + 1) -= a(r, k) * a(k + 1, k) / d;
    for (int c = k + 2; c <= r; ++c) a(r, c) -= a(r, k) * a(c, k) / d;
  }
}

/// Step 1's column k becomes the multipliers l_rk = A(r,k)/d_k.
void Multipliers(const Columns& a, int k, float d) {
  for (int r = k + 1; r < a.n; ++r) a(r, k) = a(r, k) / d;
}

/// Step 1's forward elimination of every right-hand side by column k of multipliers.
void ForwardColumn(const Columns& a, const Columns& b, int nrhs, int k, float d) {
  for (int j = 0; j < nrhs; ++j) {
    for (int r = k + 1; r < a.n; ++r) b(r, j) -= a(r, k) * b(k, j);
    b(k, j) /= d;
  }
}

/// Step 3: X(i) = B(i) − Σ_{j>i} l_ji·X(j), from the bottom.
void BackSubstitute(const Columns& a, const Columns& b, int nrhs) {
  for (int j = 0; j < nrhs; ++j) {
    for (int i = a.n - 2; i >= 0; --i) {
      float x = b(i, j);
      for (int r = i + 1; r < a.n; ++r) x -= a(r, i) * b(r, j);
      b(i, j) = x;
    }
  }
}

}  // namespace

int lapacklite_positive_definite_solve(int n, int nrhs, float* a, float* b) {
  const Columns A{a, n}, B{b, n};
  if (n <= 0) return 0;
  float d = A(0, 0);
  for (int k = 0; k + 1 < n; ++k) {
    if (d <= 0.0f) return k + 1;
    A(k, k) = 1.0f / d;
    ReduceTrailing(A, k, d);
    // The last pivot is tested as soon as it is formed.
    if (k + 2 == n && A(n - 1, n - 1) <= 0.0f) return n;
    Multipliers(A, k, d);
    ForwardColumn(A, B, nrhs, k, d);
    d = A(k + 1, k + 1);
  }
  // Step 2: the last pivot.
  if (d <= 0.0f) return n;
  A(n - 1, n - 1) = 1.0f / d;
  for (int j = 0; j < nrhs; ++j) B(n - 1, j) /= d;
  BackSubstitute(A, B, nrhs);
  return 0;
}
