// Three-vectors of the motion library, in single precision as the filters keep them.
#pragma once

#include <array>
#include <cmath>

namespace tz {

using Vector3 = std::array<float, 3>;

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
constexpr Vector3 operator*(float s, const Vector3& a) { return {s * a[0], s * a[1], s * a[2]}; }
constexpr float Dot(const Vector3& a, const Vector3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float Norm(const Vector3& a) { return std::sqrt(Dot(a, a)); }
/// The zero vector stays zero.
inline Vector3 Normalized(const Vector3& a) {
  const float n = Norm(a);
  return n > 0.0f ? (1.0f / n) * a : Vector3{};
}
inline float LargestAbs(const Vector3& a) {
  return std::fmax(std::fabs(a[0]), std::fmax(std::fabs(a[1]), std::fabs(a[2])));
}

/// Degrees per second to radians per second, as the library rounds it.
inline constexpr float kRadiansPerDegree = 0.017453292f;
inline constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace tz
