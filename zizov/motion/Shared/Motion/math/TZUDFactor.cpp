/*
 * Carries a 3 x 3 covariance as its U and D factors and rewrites those directly through time steps
 * and scalar measurements, without forming the full matrix. Factorising, propagating and updating
 * all work on local copies and store them only after every positivity check has passed, so a false
 * return leaves the previous factors in place.
 */
#include "zizov/motion/Shared/Motion/math/TZUDFactor.h"

#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {

float TZUDFactor::U(size_t i, size_t j) const {
  if (i == j) return 1.0f;
  if (i > j) return 0.0f;
  // Row 0 reads u[j - 1], so (0,2) is u[1]; the only pair left is (1,2).
  return i == 0 ? u[j - 1] : u[2];
}

Matrix3 TZUDFactor::covariance() const {
  Matrix3 p{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (size_t k = 0; k < 3; ++k) sum += U(i, k) * d[k] * U(j, k);
      p[i][j] = sum;
    }
  }
  return p;
}

bool TZUDFactor::factorise(const std::array<std::array<double, 3>, 3>& p) {
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = i + 1; j < 3; ++j) {
      // The limit is absolute: for entries near 1 even a last-bit difference in double exceeds it,
      // so both halves should hold identical values.
      if (std::fabs(p[i][j] - p[j][i]) > 1e-16) return false;
    }
  }
  double dd[3]{}, uu[3][3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The last column's pivot depends on no other, so the work runs backwards. With p11 = 5, p12 = 2
  // and p22 = 4, d2 is 4, U(1,2) is 0.5 and d1 is 5 - 0.25 x 4 = 4.
  for (size_t column = 3; column-- > 0;) {
    double diagonal = p[column][column];
    for (size_t k = column + 1; k < 3; ++k) diagonal -= uu[column][k] * uu[column][k] * dd[k];
    // Written as a negation so that a NaN is refused as well.
    if (!(diagonal > 0.0)) {
      TZ_LOG(1, "D(%zu) <= 0 non-positive definite matrix!", column);
      return false;
    }
    dd[column] = diagonal;
    for (size_t i = 0; i < column; ++i) {
      double sum = p[i][column];
      for (size_t k = column + 1; k < 3; ++k) sum -= uu[i][k] * uu[column][k] * dd[k];
      uu[i][column] = sum / diagonal;
    }
  }
  d = {static_cast<float>(dd[0]), static_cast<float>(dd[1]), static_cast<float>(dd[2])};
  u = {static_cast<float>(uu[0][1]), static_cast<float>(uu[0][2]), static_cast<float>(uu[1][2])};
  return true;
}

bool TZUDFactor::propagate(const Matrix3& phi, const Vector3& q) {
  // Rows of W = [phi U | I] with the weights [D | q]; orthogonalise from the last row up.
  float w[3][6]{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (size_t k = 0; k < 3; ++k) sum += phi[i][k] * U(k, j);
      w[i][j] = sum;
    }
    w[i][3 + i] = 1.0f;
  }
  const float weight[6] = {d[0], d[1], d[2], q[0], q[1], q[2]};
  Vector3 nd{};
  float nu[3][3]{};
  for (size_t j = 3; j-- > 0;) {
    float diagonal = 0.0f;
    for (size_t k = 0; k < 6; ++k) diagonal += w[j][k] * w[j][k] * weight[k];
    if (!(diagonal > 0.0f)) {
      TZ_LOG(1, "D[%zu] <= 0, matrix ! positive definite", j);
      return false;
    }
    nd[j] = diagonal;
    for (size_t i = 0; i < j; ++i) {
      float sum = 0.0f;
      for (size_t k = 0; k < 6; ++k) sum += w[i][k] * weight[k] * w[j][k];
      nu[i][j] = sum / diagonal;
      // Taking out row j's share leaves row i orthogonal to it under the weights, so the next
      // diagonal counts only what is independent.
      for (size_t k = 0; k < 6; ++k) w[i][k] -= nu[i][j] * w[j][k];
    }
  }
  d = nd;
  u = {nu[0][1], nu[0][2], nu[1][2]};
  return true;
}

bool TZUDFactor::update(const Vector3& h, float r, float innovation, Vector3& x) {
  // Bierman's scalar update.
  Vector3 f{}, v{};
  for (size_t j = 0; j < 3; ++j) {
    float sum = 0.0f;
    for (size_t k = 0; k < 3; ++k) sum += U(k, j) * h[k];
    f[j] = sum;
    v[j] = d[j] * f[j];
  }
  float alpha = r;
  Vector3 nd = d;
  Vector3 gain{};
  float nu[3][3]{};
  for (size_t j = 0; j < 3; ++j) {
    const float previous = alpha;
    // alpha grows from r to the full innovation variance. With d[0] = 4, U the identity, h = (1,
    // 0, 0) and r = 1 it ends at 5, nd[0] is 0.8, and an innovation of 10 moves x[0] by 4 x 10 / 5
    // = 8.
    alpha += f[j] * v[j];
    if (!(alpha > 0.0f)) {
      TZ_LOG(1, "%zu: alpha <= 0, matrix ! positive definite", j);
      return false;
    }
    nd[j] = d[j] * previous / alpha;
    // For column 0 previous is r, but no entry uses that lambda; later columns divide by an alpha
    // already found positive.
    const float lambda = -f[j] / previous;
    for (size_t i = 0; i < j; ++i) {
      // Needs the gain of the earlier columns only, so it must come before the next line adds this
      // one.
      nu[i][j] = U(i, j) + lambda * gain[i];
      gain[i] += U(i, j) * v[j];
    }
    gain[j] += v[j];
  }
  d = nd;
  u = {nu[0][1], nu[0][2], nu[1][2]};
  const float scale = innovation / alpha;
  for (size_t i = 0; i < 3; ++i) x[i] += gain[i] * scale;
  return true;
}

}  // namespace tz
