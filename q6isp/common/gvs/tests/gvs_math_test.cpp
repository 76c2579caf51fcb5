// The stabilisation maths against closed forms: turns about one axis compose by adding angles,
// the matrix of a turn is the transpose of the textbook body-to-world matrix, and the controller's
// bandwidth follows its update rule.
#include "q6isp/common/gvs/gvs_math.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

_sQuaternion About(char axis, double radians) {
  const double s = std::sin(radians / 2), c = std::cos(radians / 2);
  switch (axis) {
    case 'x':
      return {c, s, 0, 0};
    case 'y':
      return {c, 0, s, 0};
    default:
      return {c, 0, 0, s};
  }
}

/// The angle between two attitudes, whatever their signs.
double AngleBetween(const _sQuaternion& a, const _sQuaternion& b) {
  const double dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  return 2.0 * std::acos(std::min(1.0, std::fabs(dot)));
}

void ExpectNear(const _sQuaternion& got, const _sQuaternion& want, double tolerance = 1e-12) {
  EXPECT_NEAR(got.w, want.w, tolerance);
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(GVSMath, ProductsComposeTurnsAndNormaliseOnlyAboveTheFloor) {
  const _sQuaternion a = About('z', 20 * kDeg), b = About('z', 35 * kDeg);
  ExpectNear(GVSMultiplyQuaternions(&a, &b), About('z', 55 * kDeg));
  // conj(b) ⊗ a: from b to a.
  ExpectNear(GVSMultiplyByInverseOfQuaternion(&a, &b), About('z', -15 * kDeg));
  ExpectNear(GVSMultiplyByInverseOfQuaternion(&a, &a), {1, 0, 0, 0});
  const _sQuaternion identity{1, 0, 0, 0};
  ExpectNear(GVSMultiplyQuaternions(&identity, &a), a);
  // A raw product with a norm of 1e-10 comes back as it is.
  const _sQuaternion tiny{1e-5, 0, 0, 0};
  const _sQuaternion raw = GVSMultiplyQuaternions(&tiny, &tiny);
  EXPECT_DOUBLE_EQ(raw.w, 1e-10);
}

TEST(GVSMath, InterpolationTurnsTheShortWayAndKeepsToItsLimit) {
  const _sQuaternion a = About('y', 10 * kDeg), b = About('x', 40 * kDeg);
  ExpectNear(GVSInterpolateQuaternionsByAngle(&a, &b, 0.0f, 0.0), a);
  EXPECT_LT(AngleBetween(GVSInterpolateQuaternionsByAngle(&a, &b, 1.0f, 0.0), b), 1e-7);
  // 30 degrees apart with a cosine limit of 0.99: the turn stops acos(0.99) from a.
  const _sQuaternion c = About('z', 30 * kDeg), identity{1, 0, 0, 0};
  EXPECT_NEAR(AngleBetween(GVSInterpolateQuaternionsByAngle(&identity, &c, 1.0f, 0.99), identity),
              std::acos(0.99), 1e-7);
  // A 120-degree turn about x given with a negative scalar: a third of it is 40 degrees about +x.
  const _sQuaternion turn = About('x', 120 * kDeg);
  const _sQuaternion negated{-turn.w, -turn.x, -turn.y, -turn.z};
  ExpectNear(GVSInterpolateQuaternionsByAngle(&identity, &negated, 1.0f / 3.0f, 0.0),
             About('x', 40 * kDeg), 1e-7);
}

TEST(GVSMath, AlignmentTurnsTheAxisAndEulerAnglesHaveTheirPoles) {
  // An axis matrix that takes z to x.
  const double zToX[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  const _sQuaternion q = About('z', 50 * kDeg);
  ExpectNear(GVSAlignQuaternion(&q, zToX), About('x', 50 * kDeg), 1e-7);
  const _sQuaternion identity{1, 0, 0, 0};
  ExpectNear(GVSAlignQuaternion(&identity, zToX), identity);

  // t = xy + zw = 0.4995 takes the pole.
  const double w = std::sqrt(0.4995), z = std::sqrt(0.4995);
  const sGVSEulerAngles pole = QuaternionToEulerAngle({w, 0, 0, z});
  EXPECT_EQ(pole.attitude, std::numbers::pi / 2);
  EXPECT_EQ(pole.bank, 0.0);
  // A turn about z by 30 degrees: attitude asin(2t) = asin(sin 30°).
  EXPECT_NEAR(QuaternionToEulerAngle(About('z', 30 * kDeg)).attitude, 30 * kDeg, 1e-12);
  EXPECT_NEAR(QuaternionToEulerAngle(About('x', 30 * kDeg)).bank, 30 * kDeg, 1e-12);
  EXPECT_NEAR(QuaternionToEulerAngle(About('y', 30 * kDeg)).heading, 30 * kDeg, 1e-12);
}

TEST(GVSMath, MatricesAreTheTurnsTransposed) {
  // About z by θ: the transpose of [[c, −s, 0], [s, c, 0], [0, 0, 1]].
  const double t = 25 * kDeg, c = std::cos(t), s = std::sin(t);
  double m[9];
  GVSRotationMatrixFromQuaternion(m, About('z', t));
  const double want[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], want[i], 1e-6) << i;
  float f[9];
  const _sQuaternion q = About('z', t);
  GVSRotationMatrixFromQuaternion(f, &q);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f[i], static_cast<float>(m[i])) << i;

  double angles[9];
  EXPECT_EQ(RotationMatrixFromAngles(angles, 0, 0, 0), 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(angles[i], i % 4 == 0 ? 1.0 : 0.0) << i;
  // Rz(a3) = [[c, s, 0], [−s, c, 0], [0, 0, 1]]; Rx(a1) = [[1, 0, 0], [0, c, s], [0, −s, c]].
  RotationMatrixFromAngles(angles, 0, 0, 25);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(angles[i], want[i], 1e-6) << i;
  RotationMatrixFromAngles(angles, 25, 0, 0);
  const double aboutX[9] = {1, 0, 0, 0, c, s, 0, -s, c};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(angles[i], aboutX[i], 1e-6) << i;

  // Three angles at once: Rz·Ry·Rx multiplied out in double from the single-precision sines and
  // cosines of the single-precision radians, exactly.
  {
    const float r1 = static_cast<float>(10.0 * 0.017453292519943295),
                r2 = static_cast<float>(-35.0 * 0.017453292519943295),
                r3 = static_cast<float>(70.0 * 0.017453292519943295);
    const double c1 = std::cos(r1), s1 = std::sin(r1), c2 = std::cos(r2), s2 = std::sin(r2),
                 c3 = std::cos(r3), s3 = std::sin(r3);
    const double rz[9] = {c3, s3, 0, -s3, c3, 0, 0, 0, 1}, ry[9] = {c2, 0, s2, 0, 1, 0, -s2, 0, c2},
                 rx[9] = {1, 0, 0, 0, c1, s1, 0, -s1, c1};
    double zy[9], zyx[9];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        zy[3 * r + c] = rz[3 * r] * ry[c] + rz[3 * r + 1] * ry[3 + c] + rz[3 * r + 2] * ry[6 + c];
      }
    }
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        zyx[3 * r + c] = zy[3 * r] * rx[c] + zy[3 * r + 1] * rx[3 + c] + zy[3 * r + 2] * rx[6 + c];
      }
    }
    RotationMatrixFromAngles(angles, 10, -35, 70);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(angles[i], zyx[i]) << i;
  }

  const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  float product[9];
  GVSMatrix3x3Multiply(a, b, product);
  const float expected[9] = {30, 24, 18, 84, 69, 54, 138, 114, 90};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(product[i], expected[i]) << i;
}

TEST(GVSMath, TheControllersBandwidthFollowsTheDeviation) {
  ABWC_WorkerStruct workers{};
  ASSERT_EQ(initAdaptiveBandwidthControllerWorkers(&workers, nullptr), 0);
  EXPECT_FLOAT_EQ(workers.workers[0]->thresholdAngle, 0.0261799395f);
  EXPECT_EQ(workers.workers[2]->gain, 1.5f);
  EXPECT_EQ(workers.workers[1]->bandwidth, 0.6f);

  // A deviation of 10 degrees about z (axis 0, the attitude angle) above the threshold: axis 0's
  // bandwidth grows by bw·gain·(|a| − threshold); the still axes would shrink but stay at 0.6.
  const _sQuaternion real = About('z', 10 * kDeg);
  _sQuaternion smoothed{1, 0, 0, 0}, correction{};
  perAxisAdaptiveBandwidthController(&real, &smoothed, 0.001, &workers, &correction);
  const float a = static_cast<float>(10 * kDeg);
  EXPECT_FLOAT_EQ(workers.workers[0]->bandwidth, 0.6f - 0.6f * 1.5f * (0.0261799395f - a));
  EXPECT_EQ(workers.workers[1]->bandwidth, 0.6f);
  // The smoothed attitude moved by α·a, α = dt / (1/(2π·bw) + dt); the correction is the rest.
  const double bw = workers.workers[0]->bandwidth;
  const double alpha = 0.001 / (1.0 / (2 * std::numbers::pi * bw) + 0.001);
  ExpectNear(smoothed, About('z', alpha * a), 1e-7);
  ExpectNear(correction, About('z', 10 * kDeg - alpha * a), 1e-7);

  // A deviation exactly at the threshold leaves the bandwidth as it is.
  const ABWC_Worker_Parameters parameters{
      {0.1f, 2.0f, 1.0f, 5.0f, 0.1f, 2.0f, 1.0f, 5.0f, 0.1f, 2.0f, 1.0f, 5.0f}};
  cleanAdaptiveBandwidthControllerWorkers(&workers);
  EXPECT_EQ(workers.workers[0], nullptr);
  ASSERT_EQ(initAdaptiveBandwidthControllerWorkers(&workers, &parameters), 0);
  workers.workers[0]->bandwidth = 3.0f;
  const _sQuaternion atThreshold = About('z', 0.1f);
  smoothed = {1, 0, 0, 0};
  perAxisAdaptiveBandwidthController(&atThreshold, &smoothed, 0.001, &workers, &correction);
  EXPECT_FLOAT_EQ(workers.workers[0]->bandwidth, 3.0f);
  cleanAdaptiveBandwidthControllerWorkers(&workers);
  cleanAdaptiveBandwidthControllerWorkers(nullptr);
}

}  // namespace
