// The singular value decomposition of a small square matrix by one-sided Jacobi rotations: the
// columns of `a` are rotated pairwise, in place, until they are orthogonal; their norms are then
// the singular values, the normalised columns U, and the accumulated rotations V. Column-major
// throughout, as the fit that calls it hands its matrix over; `v` receives Vᵀ and `a` is left
// holding U·S, as a general decomposition routine leaves its input overwritten.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "q6isp/filters/neighbour_services.h"

namespace {

constexpr long kMaxOrder = 9;
constexpr int kMaxSweeps = 64;

struct Square {
  long n;
  double* m;  ///< Column-major.
  double* Column(long c) const { return m + c * n; }
};

double Dot(const double* a, const double* b, long n) {
  double sum = 0.0;
  for (long i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

/// Rotates columns p and q of both matrices so that those of `w` become orthogonal; false when
/// they already were.
bool Orthogonalise(const Square& w, const Square& v, long p, long q) {
  double* wp = w.Column(p);
  double* wq = w.Column(q);
  const double alpha = Dot(wp, wp, w.n), beta = Dot(wq, wq, w.n), gamma = Dot(wp, wq, w.n);
  if (gamma == 0.0 ||
      std::fabs(gamma) <= std::numeric_limits<double>::epsilon() * std::sqrt(alpha * beta)) {
    return false;
  }
  const double zeta = (beta - alpha) / (2.0 * gamma);
  const double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
  const double c = 1.0 / std::sqrt(1.0 + t * t), s = c * t;
  for (const Square* m : {&w, &v}) {
    double* mp = m->Column(p);
    double* mq = m->Column(q);
    for (long i = 0; i < m->n; ++i) {
      const double x = mp[i], y = mq[i];
      mp[i] = c * x - s * y;
      mq[i] = s * x + c * y;
    }
  }
  return true;
}

/// Column c of `u` becomes the unit vector orthogonal to columns 0 to c − 1 that is nearest to a
/// coordinate axis: of the axes' residuals after projecting those columns out, the longest.
/// Their squared lengths sum to the n − c dimensions left, so the longest is at least 1/√n long.
void CompleteBasis(const Square& u, long c) {
  double* column = u.Column(c);
  double best[kMaxOrder];
  double bestNorm = -1.0;
  for (long e = 0; e < u.n; ++e) {
    std::fill_n(column, u.n, 0.0);
    column[e] = 1.0;
    for (int pass = 0; pass < 2; ++pass) {
      for (long k = 0; k < c; ++k) {
        const double projection = Dot(u.Column(k), column, u.n);
        for (long i = 0; i < u.n; ++i) column[i] -= projection * u.Column(k)[i];
      }
    }
    const double norm = std::sqrt(Dot(column, column, u.n));
    if (norm > bestNorm) {
      bestNorm = norm;
      std::copy_n(column, u.n, best);
    }
  }
  for (long i = 0; i < u.n; ++i) column[i] = best[i] / bestNorm;
}

}  // namespace

long svd_os(long n, double* a, double* u, double* s, double* v) {
  if (n < 1 || n > kMaxOrder) return -1;
  double rotations[kMaxOrder * kMaxOrder];
  const Square w{n, a}, r{n, rotations};
  std::fill_n(rotations, n * n, 0.0);
  for (long i = 0; i < n; ++i) rotations[i * n + i] = 1.0;

  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    bool rotated = false;
    for (long p = 0; p + 1 < n; ++p) {
      for (long q = p + 1; q < n; ++q) rotated |= Orthogonalise(w, r, p, q);
    }
    if (!rotated) break;
  }

  // Columns by descending norm.
  double norm[kMaxOrder];
  long order[kMaxOrder];
  for (long c = 0; c < n; ++c) {
    norm[c] = std::sqrt(Dot(w.Column(c), w.Column(c), n));
    order[c] = c;
  }
  for (long k = 1; k < n; ++k) {  // Insertion: equal norms keep their order.
    for (long j = k; j > 0 && norm[order[j]] > norm[order[j - 1]]; --j) {
      std::swap(order[j], order[j - 1]);
    }
  }

  const Square left{n, u};
  const double floor = norm[order[0]] * n * std::numeric_limits<double>::epsilon();
  for (long k = 0; k < n; ++k) {
    const long c = order[k];
    s[k] = norm[c];
    if (norm[c] > floor && norm[c] > 0.0) {
      for (long i = 0; i < n; ++i) left.Column(k)[i] = w.Column(c)[i] / norm[c];
    } else {
      CompleteBasis(left, k);
    }
    // Row k of Vᵀ is column c of V.
    for (long i = 0; i < n; ++i) v[k + i * n] = r.Column(c)[i];
  }
  return 0;
}
