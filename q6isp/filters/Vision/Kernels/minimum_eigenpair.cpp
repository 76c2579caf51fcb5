// The smallest eigenpair of a symmetric matrix of order 8 to 16, the way the standard expert
// driver gets an eigenvalue by index: Householder reduction of the lower triangle to tridiagonal
// form, bisection on Sturm counts for the first eigenvalue, inverse iteration for its vector, and
// the reflectors applied back. Single precision throughout, with only the four operations and the
// square root, so that both ports give the same bits; everything lives in one 512-float work
// array on the caller's stack.
#include <cmath>
#include <cstdint>
#include <limits>

#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

constexpr int kMinOrder = 8, kMaxOrder = 16;
constexpr int kWorkFloats = 512;
constexpr int kMaxIterations = 5;    ///< Of inverse iteration.
constexpr int kExtraIterations = 2;  ///< After the growth test first passes.
constexpr int kMaxBisections = 128;
constexpr float kUlp = std::numeric_limits<float>::epsilon() * 0.5f;
constexpr float kSafeMin = std::numeric_limits<float>::min();
/// Widening of the Gershgorin interval, in units of its own rounding.
constexpr float kFudge = 2.1f;

struct Lower {
  float* m;
  int n;
  float& operator()(int r, int c) const { return m[r + c * n]; }
  /// Element (r, c) of the symmetric matrix that the lower triangle stores.
  float Symmetric(int r, int c) const { return r >= c ? m[r + c * n] : m[c + r * n]; }
};

/// The tridiagonal form: diagonal, sub-diagonal and the reflectors' factors.
struct Tridiagonal {
  float* d;
  float* e;  ///< e[i] couples rows i and i + 1.
  float* tau;
  int n;
};

/// The reflector H = I − τ·v·vᵀ with v = (1, x) that maps (α, x) onto (β, 0); x becomes v's tail.
float Reflector(float& alpha, float* x, int stride, int count) {
  float squares = 0.0f;
  for (int i = 0; i < count; ++i) squares += x[i * stride] * x[i * stride];
  if (squares == 0.0f) return 0.0f;
  const float beta = -std::copysign(std::sqrt(alpha * alpha + squares), alpha);
  const float tau = (beta - alpha) / beta;
  const float scale = 1.0f / (alpha - beta);
  for (int i = 0; i < count; ++i) x[i * stride] *= scale;
  alpha = beta;
  return tau;
}

/// T = Qᵀ·A·Q, Q = H_0·H_1·…·H_{n−2}; the reflectors' vectors stay in A below the sub-diagonal.
void Tridiagonalise(const Lower& a, const Tridiagonal& t, float* y) {
  const int n = a.n;
  for (int i = 0; i + 1 < n; ++i) {
    float alpha = a(i + 1, i);
    const float tau = Reflector(alpha, &a(i + 2 < n ? i + 2 : i + 1, i), 1, n - i - 2);
    t.e[i] = alpha;
    if (tau != 0.0f) {
      a(i + 1, i) = 1.0f;
      // y = τ·A₂₂·v, then y −= ½·τ·(yᵀv)·v, and A₂₂ −= v·yᵀ + y·vᵀ.
      for (int r = i + 1; r < n; ++r) {
        float sum = 0.0f;
        for (int c = i + 1; c < n; ++c) sum += a.Symmetric(r, c) * a(c, i);
        y[r] = tau * sum;
      }
      float dot = 0.0f;
      for (int r = i + 1; r < n; ++r) dot += y[r] * a(r, i);
      const float half = -0.5f * tau * dot;
      for (int r = i + 1; r < n; ++r) y[r] += half * a(r, i);
      for (int c = i + 1; c < n; ++c) {
        for (int r = c; r < n; ++r) a(r, c) -= a(r, i) * y[c] + y[r] * a(c, i);
      }
      a(i + 1, i) = t.e[i];
    }
    t.d[i] = a(i, i);
    t.tau[i] = tau;
  }
  t.d[n - 1] = a(n - 1, n - 1);
}

/// The number of eigenvalues of T below x (Sturm sequence).
int EigenvaluesBelow(const Tridiagonal& t, float x, float pivmin) {
  int count = 0;
  float q = t.d[0] - x;
  if (std::fabs(q) <= pivmin) q = -pivmin;
  count += q < 0.0f ? 1 : 0;
  for (int i = 1; i < t.n; ++i) {
    q = t.d[i] - x - t.e[i - 1] * t.e[i - 1] / q;
    if (std::fabs(q) <= pivmin) q = -pivmin;
    count += q < 0.0f ? 1 : 0;
  }
  return count;
}

/// The smallest eigenvalue by bisection of the widened Gershgorin interval, to within
/// max(abstol, pivmin, 2·ulp·|λ|); abstol ≤ 0 means ulp·‖T‖.
float SmallestEigenvalue(const Tridiagonal& t, float abstol) {
  const int n = t.n;
  float lo = t.d[0], hi = t.d[0], largestSquare = 1.0f;
  for (int i = 0; i < n; ++i) {
    const float radius =
        (i > 0 ? std::fabs(t.e[i - 1]) : 0.0f) + (i + 1 < n ? std::fabs(t.e[i]) : 0.0f);
    lo = std::fmin(lo, t.d[i] - radius);
    hi = std::fmax(hi, t.d[i] + radius);
    if (i + 1 < n) largestSquare = std::fmax(largestSquare, t.e[i] * t.e[i]);
  }
  const float pivmin = kSafeMin * largestSquare;
  const float norm = std::fmax(std::fabs(lo), std::fabs(hi));
  lo -= kFudge * norm * kUlp * n + kFudge * 2.0f * pivmin;
  hi += kFudge * norm * kUlp * n + kFudge * pivmin;
  const float absolute = abstol > 0.0f ? abstol : kUlp * norm;
  for (int step = 0; step < kMaxBisections; ++step) {
    const float width = std::fmax(std::fmax(absolute, pivmin),
                                  2.0f * kUlp * std::fmax(std::fabs(lo), std::fabs(hi)));
    if (hi - lo <= width) break;
    const float mid = 0.5f * (lo + hi);
    if (EigenvaluesBelow(t, mid, pivmin) >= 1) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return 0.5f * (lo + hi);
}

/// T − λ·I factored with partial pivoting: U's three diagonals and L's multipliers.
struct Factors {
  float* u0;  ///< Diagonal.
  float* u1;  ///< First super-diagonal.
  float* u2;  ///< Second super-diagonal, from row interchanges.
  float* l;   ///< Multipliers.
  uint8_t* swapped;
  int n;
};

void Factor(const Tridiagonal& t, float lambda, const Factors& f) {
  const int n = t.n;
  for (int i = 0; i < n; ++i) {
    f.u0[i] = t.d[i] - lambda;
    f.u1[i] = i + 1 < n ? t.e[i] : 0.0f;
    f.u2[i] = 0.0f;
  }
  for (int i = 0; i + 1 < n; ++i) {
    const float below = t.e[i];
    if (std::fabs(f.u0[i]) >= std::fabs(below)) {
      f.swapped[i] = 0;
      f.l[i] = f.u0[i] != 0.0f ? below / f.u0[i] : 0.0f;
      f.u0[i + 1] -= f.l[i] * f.u1[i];
    } else {
      // Rows i and i + 1 change places.
      f.swapped[i] = 1;
      const float fact = f.u0[i] / below;
      f.u0[i] = below;
      f.l[i] = fact;
      const float upper = f.u1[i];
      f.u1[i] = f.u0[i + 1];
      f.u0[i + 1] = upper - fact * f.u0[i + 1];
      if (i + 2 < n) {
        f.u2[i] = f.u1[i + 1];
        f.u1[i + 1] = -fact * f.u1[i + 1];
      }
    }
  }
}

/// Solves (T − λ·I)·x = b in place; a pivot below `tol` in magnitude is taken as ±tol, so that
/// the solve grows the eigenvector's component rather than failing.
void Solve(const Factors& f, float* b, float tol) {
  const int n = f.n;
  for (int i = 0; i + 1 < n; ++i) {
    if (f.swapped[i] != 0) {
      const float top = b[i];
      b[i] = b[i + 1];
      b[i + 1] = top - f.l[i] * b[i];
    } else {
      b[i + 1] -= f.l[i] * b[i];
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    float x = b[i];
    if (i + 1 < n) x -= f.u1[i] * b[i + 1];
    if (i + 2 < n) x -= f.u2[i] * b[i + 2];
    float pivot = f.u0[i];
    if (std::fabs(pivot) < tol) pivot = std::copysign(tol, pivot);
    b[i] = x / pivot;
  }
}

/// Inverse iteration from a fixed pseudo-random start; false when the growth test never passed
/// the required times. The vector comes back of unit length, its largest component positive.
bool InverseIteration(const Tridiagonal& t, float lambda, float* x, float* scratch,
                      uint8_t* swapped) {
  const int n = t.n;
  const Factors f{scratch, scratch + n, scratch + 2 * n, scratch + 3 * n, swapped, n};
  Factor(t, lambda, f);
  float norm1 = 0.0f, largest = 0.0f;
  for (int i = 0; i < n; ++i) {
    norm1 = std::fmax(norm1, std::fabs(t.d[i]) + (i > 0 ? std::fabs(t.e[i - 1]) : 0.0f) +
                                 (i + 1 < n ? std::fabs(t.e[i]) : 0.0f));
  }
  for (int i = 0; i < n; ++i) {
    largest = std::fmax(largest, std::fmax(std::fabs(f.u0[i]), std::fabs(f.u1[i])));
    largest = std::fmax(largest, std::fabs(f.u2[i]));
  }
  const float tol = 2.0f * kUlp * largest;
  const float growth = std::sqrt(0.1f / n);
  uint32_t seed = 0x2545'F491;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1'664'525u + 1'013'904'223u;
    x[i] = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) * 0x1p-23f;
  }
  int passed = 0;
  bool converged = false;
  for (int iteration = 0; iteration < kMaxIterations && !converged; ++iteration) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += std::fabs(x[i]);
    const float scale = n * norm1 * std::fmax(2.0f * kUlp, std::fabs(f.u0[n - 1])) / sum;
    for (int i = 0; i < n; ++i) x[i] *= scale;
    Solve(f, x, tol);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i) peak = std::fmax(peak, std::fabs(x[i]));
    if (peak >= growth && ++passed > kExtraIterations) converged = true;
  }
  float squares = 0.0f;
  int peakAt = 0;
  for (int i = 0; i < n; ++i) {
    squares += x[i] * x[i];
    if (std::fabs(x[i]) > std::fabs(x[peakAt])) peakAt = i;
  }
  const float unit = (x[peakAt] < 0.0f ? -1.0f : 1.0f) / std::sqrt(squares);
  for (int i = 0; i < n; ++i) x[i] *= unit;
  return converged;
}

/// z = Q·x = H_0·(H_1·(…·(H_{n−2}·x))).
void BackTransform(const Lower& a, const Tridiagonal& t, float* z) {
  const int n = a.n;
  for (int i = n - 2; i >= 0; --i) {
    if (t.tau[i] == 0.0f) continue;
    float dot = z[i + 1];
    for (int r = i + 2; r < n; ++r) dot += a(r, i) * z[r];
    const float step = t.tau[i] * dot;
    z[i + 1] -= step;
    for (int r = i + 2; r < n; ++r) z[r] -= step * a(r, i);
  }
}

}  // namespace

int lapacklite_positive_definite_minimum_eigenvalue_vector(int n, float* a, float* w, float* z,
                                                           float abstol) {
  if (n < kMinOrder || n > kMaxOrder) return -1;
  float work[kWorkFloats];
  int32_t iwork[5 * kMaxOrder];
  int32_t ifail[kMaxOrder] = {};
  const Lower A{a, n};
  const Tridiagonal t{work, work + n, work + 2 * n, n};
  float* y = work + 3 * n;
  float* scratch = work + 4 * n;
  Tridiagonalise(A, t, y);
  w[0] = SmallestEigenvalue(t, abstol);
  auto* swapped = reinterpret_cast<uint8_t*>(iwork);
  int info = 0;
  if (!InverseIteration(t, w[0], z, scratch, swapped)) {
    ifail[0] = 1;
    info = 1;
  }
  BackTransform(A, t, z);
  return info;
}
