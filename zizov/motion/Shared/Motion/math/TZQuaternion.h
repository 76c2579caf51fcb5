// Unit quaternions stored x, y, z, w: the attitude that rotates body vectors into the reference
// frame, and the helpers every filter of the library shares.
#pragma once

#include "zizov/motion/Shared/Motion/math/TZVector.h"

namespace tz {

struct Quaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  constexpr Vector3 vector() const { return {x, y, z}; }
  friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
};

/// a then b, in the body frame: rotate(a * b, v) = rotate(a, rotate(b, v)).
Quaternion Multiply(const Quaternion& a, const Quaternion& b);
constexpr Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
/// q v q*.
Vector3 Rotate(const Quaternion& q, const Vector3& v);
/// The rotation by |theta| radians about theta, in the exact half-angle form.
Quaternion FromRotationVector(const Vector3& theta);
/// Always to unit length; a zero quaternion becomes the identity.
Quaternion Normalized(const Quaternion& q);
/// The rotation that takes unit vector `from` onto unit vector `to`, the shortest way.
Quaternion Between(const Vector3& from, const Vector3& to);

}  // namespace tz
