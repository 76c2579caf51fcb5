// A 3 x 3 covariance kept as P = U D U', with U unit upper triangular and D diagonal, and the
// three operations the attitude filters need on it: factorisation, time propagation by weighted
// Gram-Schmidt, and the sequential scalar measurement update.
#pragma once

#include <array>
#include <cstddef>

#include "zizov/motion/Shared/Motion/math/TZVector.h"

namespace tz {

using Matrix3 = std::array<std::array<float, 3>, 3>;

struct TZUDFactor {
  Vector3 d{};
  /// U(0,1), U(0,2), U(1,2).
  Vector3 u{};

  float U(size_t i, size_t j) const;
  Matrix3 covariance() const;

  /// False, leaving the factors as they were, unless P is symmetric to 1e-16 and positive definite.
  [[nodiscard]] bool factorise(const std::array<std::array<double, 3>, 3>& p);
  /// P = phi P phi' + diag(q). False, with the factors unchanged, if the result is not positive.
  [[nodiscard]] bool propagate(const Matrix3& phi, const Vector3& q);
  /// One scalar measurement h x with variance r: adds the gain times the innovation to `x`.
  /// False, with nothing changed, when the innovation variance is not positive.
  [[nodiscard]] bool update(const Vector3& h, float r, float innovation, Vector3& x);
};

}  // namespace tz
