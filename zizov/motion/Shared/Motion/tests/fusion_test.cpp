/*
 * Checks the quaternion helpers, the factored covariance and the attitude filter on small cases
 * with results known in advance. The factor goes through factorise, propagate and update in turn,
 * and each stage is compared with plain matrix arithmetic in double. The filter tests work on a
 * TZGyroState that the filter keeps reading: its accelerometer window is filled first, the first
 * accelerometerStep then sets the attitude, and the gyro steps later given to the state affect
 * whether gravity may correct it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilter.h"
#include "zizov/motion/Shared/Motion/math/TZQuaternion.h"
#include "zizov/motion/Shared/Motion/math/TZUDFactor.h"

namespace tz {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Multiplies the factors back into a full matrix, so the tests compare covariances and do not
// depend on how they are factored.
Matrix Covariance(const TZUDFactor& f) {
  Matrix p{};
  const Matrix3 m = f.covariance();
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) p[i][j] = m[i][j];
  return p;
}

// Exactly symmetric and positive definite: its leading minors are 4, 11 and 21.25.
constexpr Matrix kSpd = {{{4.0, 1.0, 0.5}, {1.0, 3.0, 0.25}, {0.5, 0.25, 2.0}}};

TEST(Quaternion, RotatesAndComposesAsRotationsDo) {
  const Quaternion quarter = FromRotationVector({0, 0, static_cast<float>(M_PI / 2)});
  const Vector3 y = Rotate(quarter, {1, 0, 0});
  EXPECT_NEAR(y[0], 0, 1e-6);
  EXPECT_NEAR(y[1], 1, 1e-6);
  // Two quarter turns about x then z, applied in the body frame, against the composition.
  const Quaternion about_x = FromRotationVector({static_cast<float>(M_PI / 2), 0, 0});
  // Multiply(a, b) turns by b first. Here y goes to z about x, and the turn about z leaves it
  // there; the opposite order would end at -x.
  const Vector3 v = Rotate(Multiply(quarter, about_x), {0, 1, 0});
  const Vector3 w = Rotate(quarter, Rotate(about_x, {0, 1, 0}));
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(v[i], w[i], 1e-6);
  // Normalisation is unconditional; zero becomes the identity.
  const Quaternion n = Normalized(Quaternion{0, 0, 0, 1.5f});
  EXPECT_FLOAT_EQ(n.w, 1.0f);
  EXPECT_EQ(Normalized(Quaternion{0, 0, 0, 0}), Quaternion{});
}

TEST(UDFactor, FactorisesPropagatesAndUpdatesAsTheFullMatrixWould) {
  TZUDFactor f;
  ASSERT_TRUE(f.factorise(kSpd));
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(Covariance(f)[i][j], kSpd[i][j], 1e-5);

  // Propagation through a rotation about z with added noise, against phi P phi' + Q.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  const Matrix3 phi{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
  ASSERT_TRUE(f.propagate(phi, {0.1f, 0.2f, 0.3f}));
  Matrix expected{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      // The last factor is phi[j][l], not phi[l][j], which gives the transpose on the right. The
      // sum starts from kSpd, not from the factors, so errors made in factorise are not hidden.
      for (size_t k = 0; k < 3; ++k)
        for (size_t l = 0; l < 3; ++l) expected[i][j] += phi[i][k] * kSpd[k][l] * phi[j][l];
      if (i == j) expected[i][j] += 0.1 * (i + 1);
    }
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(Covariance(f)[i][j], expected[i][j], 1e-4);

  // A scalar update against the textbook Kalman gain and covariance.
  const Vector3 h = {0.5f, -1.0f, 2.0f};
  const float r = 0.7f, innovation = 1.5f;
  // ph is P h' and hph is h P h' + r, the innovation variance; starting hph at r adds the
  // measurement noise once.
  double ph[3]{}, hph = r;
  for (size_t i = 0; i < 3; ++i) {
    for (size_t k = 0; k < 3; ++k) ph[i] += expected[i][k] * h[k];
    hph += h[i] * ph[i];
  }
  // The correction is added up from zero, so x ends as the gain ph / hph times the innovation.
  Vector3 x{};
  ASSERT_TRUE(f.update(h, r, innovation, x));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(x[i], ph[i] / hph * innovation, 1e-4);
    for (size_t j = 0; j < 3; ++j)
      EXPECT_NEAR(Covariance(f)[i][j], expected[i][j] - ph[i] * ph[j] / hph, 1e-4);
  }
}

TEST(UDFactor, RefusesAsymmetricAndIndefiniteMatricesAndKeepsItsFactors) {
  TZUDFactor f;
  ASSERT_TRUE(f.factorise(kSpd));
  const TZUDFactor before = f;
  Matrix asymmetric = kSpd;
  // The matrix is in double, where 1 + 1e-9 still differs from 1; even this small a mismatch must
  // be refused.
  asymmetric[0][1] += 1e-9;
  EXPECT_FALSE(f.factorise(asymmetric));
  // Positive on the diagonal, but the upper 2 by 2 block has determinant 1 - 4 = -3.
  Matrix indefinite = {{{1, 2, 0}, {2, 1, 0}, {0, 0, 1}}};
  EXPECT_FALSE(f.factorise(indefinite));
  // A refused matrix must leave d and u exactly as they were, so the comparison has no tolerance.
  EXPECT_EQ(f.d, before.d);
  EXPECT_EQ(f.u, before.u);
}

/// A gyro state fed with a steady accelerometer reading.
struct Still {
  // Fills the whole accelerometer window, so a filter built on this state can take its attitude at
  // its first accelerometerStep.
  explicit Still(const Vector3& up) {
    state.setEnabled(true);
    for (size_t i = 0; i < TZGyroState::kAccelerometerSamples; ++i) state.accelerometerStep(up);
  }
  TZGyroState state;
};

// Rotation about z in radians, from -pi to pi.
float Yaw(const Quaternion& q) {
  return std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
}

TEST(AttitudeFilter, InitialisesDownFromTheAccelerometerAndReadsItBack) {
  const float tilt = 0.5f;  // rad about x
  const Vector3 up = {0, std::sin(tilt), std::cos(tilt)};
  Still still(up);
  TZAttitudeFilter filter(still.state);
  // The step that sets the attitude reports kNone, since it corrects nothing yet. Gravity in the
  // body frame is the opposite of the accelerometer's reading at rest.
  EXPECT_EQ(filter.accelerometerStep(), TZAttitudeFilter::Update::kNone);
  ASSERT_TRUE(filter.initialised());
  const Vector3 g = filter.gravity();
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(g[i], -up[i], 1e-5);
}

TEST(AttitudeFilter, GravityCorrectsTiltButNeverHeading) {
  Still still({0, 0, 1});
  TZAttitudeFilter filter(still.state);
  (void)filter.accelerometerStep();
  // Spin about z and tilt, then let gravity pull the tilt back.
  still.state.gyroStep({0, 0, 0}, 1000);
  // The filter steps before the state, because it measures the interval from the state's last gyro
  // time: 501000 - 1000 is half a second. Stepping the state first would leave no interval to
  // integrate.
  filter.gyroStep({0.2f, 0, 1.0f}, 501000);
  still.state.gyroStep({0.2f, 0, 1.0f}, 501000);
  // The rotation is over: the rate statistics settle before gravity is let in.
  for (uint64_t t = 1; t <= 40; ++t) still.state.gyroStep({0, 0, 0}, 501000 + t * 5000);
  const float yaw = Yaw(filter.quaternion());
  // Level gravity is (0, 0, -1), so the angle of tilt is the arc cosine of minus its z.
  const float tilt_before = std::acos(-filter.gravity()[2]);
  for (int i = 0; i < 20; ++i) (void)filter.accelerometerStep();
  // Rounding can bring the cosine just above 1, where acos gives NaN and the comparison would
  // fail; fmin prevents that.
  EXPECT_LT(std::acos(std::fmin(1.0f, -filter.gravity()[2])), 0.5f * tilt_before);
  EXPECT_NEAR(Yaw(filter.quaternion()), yaw, 0.01f * tilt_before);
}

TEST(AttitudeFilter, IgnoresAGyroStepThatIsNotLater) {
  Still still({0, 0, 1});
  TZAttitudeFilter filter(still.state);
  (void)filter.accelerometerStep();
  still.state.gyroStep({0, 0, 0}, 5000);
  const Quaternion before = filter.quaternion();
  // One step at the state's own time and one before it; both must leave the quaternion bit for bit
  // the same.
  filter.gyroStep({0, 0, 3}, 5000);
  filter.gyroStep({0, 0, 3}, 4000);
  EXPECT_EQ(filter.quaternion(), before);
}

TEST(AttitudeFilter, RejectsGravityWhileTurningFast) {
  Still still({0, 0, 1});
  TZAttitudeFilter filter(still.state);
  (void)filter.accelerometerStep();
  // Only the state sees the turn. The filter is not stepped, so any change in its quaternion would
  // have to come from the accelerometer.
  for (uint64_t t = 1; t <= 40; ++t) still.state.gyroStep({0, 0, 1.0f}, t * 1000);
  const Quaternion before = filter.quaternion();
  // About 17 degrees away from up but 0.996 long, close to a reading at rest, so the turn rate is
  // what rules it out.
  still.state.accelerometerStep({0, 0.3f, 0.95f});
  EXPECT_EQ(filter.accelerometerStep(), TZAttitudeFilter::Update::kRejected);
  EXPECT_EQ(filter.quaternion(), before);
}

TEST(AttitudeFilter, RefusesASecondDirectionCloseToGravity) {
  Still still({0, 0, 1});
  TZAttitudeFilter filter(still.state);
  // Both directions are the same vector, so they span no plane and cannot fix a heading.
  EXPECT_FALSE(filter.initialiseState({0, 0.1f, 1}, {0, 0.1f, 1}, 0.04f));
  EXPECT_FALSE(filter.initialised());
}

}  // namespace
}  // namespace tz
