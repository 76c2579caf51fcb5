/*
 * Builds and combines quaternions in x, y, z, w order, so the scalar part comes last in each
 * braced result. Rotate and Between do not check their arguments and give true rotations only for
 * unit ones.
 */
#include "zizov/motion/Shared/Motion/math/TZQuaternion.h"

#include <cmath>

namespace tz {

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
  };
}

Vector3 Rotate(const Quaternion& q, const Vector3& v) {
  // v + 2 u x (u x v + w v), with u the vector part.
  const Vector3 u = q.vector();
  const Vector3 t = Cross(u, v) + q.w * v;
  return v + 2.0f * Cross(u, t);
}

Quaternion FromRotationVector(const Vector3& theta) {
  const float angle = Norm(theta);
  // Without this the next line would divide zero by zero. For (0, 0, pi/2), s is 0.7071 / 1.5708 =
  // 0.4502 and both z and w become 0.7071.
  if (angle == 0.0f) return {};
  const float s = std::sin(0.5f * angle) / angle;
  return {s * theta[0], s * theta[1], s * theta[2], std::cos(0.5f * angle)};
}

Quaternion Normalized(const Quaternion& q) {
  const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (norm == 0.0f) return {};
  const float inverse = 1.0f / norm;
  return {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

Quaternion Between(const Vector3& from, const Vector3& to) {
  const float c = Dot(from, to);
  Vector3 axis = Cross(from, to);
  // Near a half turn the cross product and 1 + c both vanish, leaving no reliable direction to
  // normalise.
  if (c < -0.999999f) {
    // Opposite: any axis at right angles will do.
    axis = std::fabs(from[0]) < 0.9f ? Cross(from, {1, 0, 0}) : Cross(from, {0, 1, 0});
    const Vector3 u = tz::Normalized(axis);
    return {u[0], u[1], u[2], 0.0f};
  }
  // For an angle a this is 2 cos(a/2) times the wanted quaternion, so normalising replaces the
  // trigonometry.
  return Normalized(Quaternion{axis[0], axis[1], axis[2], 1.0f + c});
}

}  // namespace tz
