/*
 * Does quaternion, Euler-angle and 3x3-matrix arithmetic in double, rounding chosen intermediates
 * to single precision. Multiplication and interpolation share one path: a raw Hamilton product,
 * with a conjugate where a relative rotation is needed, then normalisation. Matrices come from
 * doubled quaternion products or from three angles in degrees. Pointer arguments are dereferenced
 * without a null test, so callers must pass valid objects.
 */
#include "q6isp/common/gvs/gvs_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vrn/os/heap.h"

namespace {

_sQuaternion Normalised(const _sQuaternion& q) {
  const double norm = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  // The floor also keeps an all-zero quaternion from being divided by zero; it comes back
  // unchanged.
  if (norm <= kGVSNormFloor) return q;
  return {q.w / norm, q.x / norm, q.y / norm, q.z / norm};
}

// Equals the inverse only for a unit quaternion; otherwise it is off by a scale, which a later
// Normalised removes.
_sQuaternion Conjugate(const _sQuaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

/// a ⊗ b, raw.
_sQuaternion Product(const _sQuaternion& a, const _sQuaternion& b) {
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

float Single(double value) { return static_cast<float>(value); }

/// The products of the rotation matrix, each rounded to single precision.
struct Products {
  // Each product already holds the factor 2: xx is 2·x·x and wz is 2·w·z.
  float xx, yy, zz, xy, xz, yz, wx, wy, wz;
};

Products ProductsOf(const _sQuaternion& q) {
  // Rounding happens twice, once on the doubled component and once on its product with the double
  // component, so regrouping the factors can change the last bits.
  const float x2 = Single(2.0 * q.x), y2 = Single(2.0 * q.y), z2 = Single(2.0 * q.z);
  return {Single(q.x * x2), Single(q.y * y2), Single(q.z * z2), Single(q.x * y2), Single(q.x * z2),
          Single(q.y * z2), Single(q.w * x2), Single(q.w * y2), Single(q.w * z2)};
}

}  // namespace

_sQuaternion GVSMultiplyQuaternions(const _sQuaternion* a, const _sQuaternion* b) {
  return Normalised(Product(*a, *b));
}

_sQuaternion GVSMultiplyByInverseOfQuaternion(const _sQuaternion* a, const _sQuaternion* b) {
  return Normalised(Product(Conjugate(*b), *a));
}

_sQuaternion GVSInterpolateQuaternionsByAngle(const _sQuaternion* a, const _sQuaternion* b,
                                              float fraction, double cosineLimit) {
  // The rotation from a to b in a's frame, which is why the partial turn is multiplied onto a from
  // the right at the end.
  _sQuaternion r = Normalised(Product(Conjugate(*a), *b));
  // q and −q are one rotation: take the one of the short way round.
  if (r.w < 0.0) r = {-r.w, -r.x, -r.y, -r.z};
  double f = fraction;
  const double cosine = std::fabs(r.w);
  // acos(cosine) is half the turn, hence the factor 2. For 30 degrees and a limit of 0.99, f
  // becomes 0.1415 / 0.5236 = 0.27, a turn of about 8.1 degrees. A limit of 0 never enters here,
  // as cosine is not negative.
  if (cosine < cosineLimit) f = std::min(f, std::acos(cosineLimit) / (2.0 * std::acos(cosine)));
  // Rounding can leave a normalised scalar just above 1, where acos would give NaN; the two
  // attitudes then practically coincide.
  if (cosine > 1.0) return *a;
  const double h = std::acos(r.w);
  const double s = std::sin(h);
  const double part = f * h;
  _sQuaternion partial;
  // As h nears 0, sin(f·h) / sin(h) tends to f, so the other branch scales by f and avoids
  // dividing by a vanishing sine.
  if (s > kGVSNormFloor) {
    const double k = std::sin(part) / s;
    partial = {std::cos(part), r.x * k, r.y * k, r.z * k};
  } else {
    partial = {std::cos(part), f * r.x, f * r.y, f * r.z};
  }
  return Normalised(Product(*a, Normalised(partial)));
}

_sQuaternion GVSAlignQuaternion(const _sQuaternion* q, const double m[9]) {
  const double s = std::sqrt(1.0 - q->w * q->w);
  // Written as a negated test so that a NaN, from a scalar beyond ±1, also returns q unchanged, as
  // does a turn too small to have a usable axis.
  if (!(s > 1e-10)) return *q;
  const float axis[3] = {Single(q->x / s), Single(q->y / s), Single(q->z / s)};
  float turned[3];
  for (int r = 0; r < 3; ++r) {
    turned[r] = Single(m[3 * r] * axis[0] + m[3 * r + 1] * axis[1] + m[3 * r + 2] * axis[2]);
  }
  return {q->w, s * turned[0], s * turned[1], s * turned[2]};
}

sGVSEulerAngles QuaternionToEulerAngle(_sQuaternion q) {
  const double t = q.x * q.y + q.z * q.w;
  // For a unit q, t is half the sine of the attitude, so 0.499 is reached at about 86.4 degrees.
  // From there heading and bank are no longer told apart: bank is set to 0 and heading takes the
  // whole turn.
  if (t > 0.499) return {std::numbers::pi / 2.0, 0.0, 2.0 * std::atan2(q.x, q.w)};
  if (t < -0.499) return {-std::numbers::pi / 2.0, 0.0, -2.0 * std::atan2(q.x, q.w)};
  const double heading =
      std::atan2(2.0 * q.y * q.w - 2.0 * q.x * q.z, 1.0 - 2.0 * q.y * q.y - 2.0 * q.z * q.z);
  const double bank =
      std::atan2(2.0 * q.x * q.w - 2.0 * q.y * q.z, 1.0 - 2.0 * q.x * q.x - 2.0 * q.z * q.z);
  return {std::asin(2.0 * t), bank, heading};
}

void GVSRotationMatrixFromQuaternion(double out[9], _sQuaternion q) {
  const Products p = ProductsOf(q);
  const double matrix[9] = {1.0 - p.yy - p.zz,   double(p.xy) + p.wz, double(p.xz) - p.wy,
                            double(p.xy) - p.wz, 1.0 - p.xx - p.zz,   double(p.yz) + p.wx,
                            double(p.xz) + p.wy, double(p.yz) - p.wx, 1.0 - p.xx - p.yy};
  std::copy_n(matrix, 9, out);
}

void GVSRotationMatrixFromQuaternion(float out[9], const _sQuaternion* q) {
  double matrix[9];
  GVSRotationMatrixFromQuaternion(matrix, *q);
  for (int i = 0; i < 9; ++i) out[i] = Single(matrix[i]);
}

void GVSMatrix3x3Multiply(const float a[9], const float b[9], float out[9]) {
  // Collecting the result locally lets out be the same array as a or b.
  float result[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += a[3 * r + k] * b[3 * k + c];  // Single products.
      result[3 * r + c] = Single(sum);
    }
  }
  std::copy_n(result, 9, out);
}

int RotationMatrixFromAngles(double out[9], float a1, float a2, float a3) {
  constexpr double kDegree = 0.017453292519943295;
  const float r1 = Single(a1 * kDegree), r2 = Single(a2 * kDegree), r3 = Single(a3 * kDegree);
  // The arguments are float, so the single-precision overloads of cos and sin run and only their
  // results are widened to double.
  const double c1 = std::cos(r1), s1 = std::sin(r1);
  const double c2 = std::cos(r2), s2 = std::sin(r2);
  const double c3 = std::cos(r3), s3 = std::sin(r3);
  // Rz · Ry with Rz = [[c3, s3, 0], [−s3, c3, 0], [0, 0, 1]], Ry = [[c2, 0, s2], [0, 1, 0],
  // [−s2, 0, c2]]; then · Rx with Rx = [[1, 0, 0], [0, c1, s1], [0, −s1, c1]].
  const double zy[9] = {c3 * c2, s3, c3 * s2, -s3 * c2, c3, -s3 * s2, -s2, 0.0, c2};
  for (int r = 0; r < 3; ++r) {
    // The first column of Rx is (1, 0, 0), so this column passes through unchanged.
    out[3 * r] = zy[3 * r];
    out[3 * r + 1] = zy[3 * r + 1] * c1 - zy[3 * r + 2] * s1;
    out[3 * r + 2] = zy[3 * r + 1] * s1 + zy[3 * r + 2] * c1;
  }
  return 0;
}
