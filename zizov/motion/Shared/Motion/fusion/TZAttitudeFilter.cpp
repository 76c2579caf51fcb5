/*
 * Tracks the device attitude and the covariance of its body-axis rotation error. gyroStep carries
 * both forward by the integrated rate; accelerometerStep initialises them once the ring is full
 * and afterwards pulls the tilt towards gravity through gravityUpdate, with a noise that
 * GatedUpdate chooses. Sample history, bias and averages are read from state_. Until
 * initialisation succeeds, gyroStep and quiescentUpdate do nothing, and reset returns to that
 * condition. Gyro and gravity changes alike reach the attitude through correct.
 */
#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

constexpr Vector3 kDefaultVariance = {0.0109f, 0.0109f, 0.0005f};
constexpr float kGravityTimeConstant = 1.5915494f, kSlowTimeConstant = 4.774648f, kStep = 0.01f;
constexpr uint32_t kDifferencePeriod = 4;

/// The accelerometer noise table: the value of a record is a clamped straight line of its input.
constexpr TZNoiseRecord kNoise[6] = {
    {0.00893f, 0.10373f, 1.0533f, -0.0016f},  // sqrt of the largest accelerometer variance
    {0.07f, 0.12f, 1.0f, 0.06f},              // | |mean| - 1 |
    {0.01049f, 0.0225f, 0.1375f, -0.0135f},   // rotation statistic
    {0.0f, 0.0f, 0.0f, 0.0f},                 // not read
    {0.098995f, 0.1697f, 1.4142f, 0.08485f},  // | |a| - 1 |, quiescent update
    {0.0f, 5.0f, 1.0f, -2.8303f},             // rotation statistic, quiescent update
};
constexpr float kPartialVarianceGate = 0.09f;
constexpr float kHeadingChangeGate = 0.017453292f;  // 1 degree
constexpr float kDifferenceGate[2] = {0.00010966227f, 0.0012184697f};

/// The rotation matrix of -theta, in the exact Rodrigues form.
Matrix3 InverseRotation(const Vector3& theta) {
  const float angle = Norm(theta);
  Matrix3 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (angle == 0.0f) return m;
  const Vector3 k = (-1.0f / angle) * theta;
  // c holds 1 - cos, the factor of the squared skew matrix; the negated axis k is what makes this
  // the inverse turn.
  const float s = std::sin(angle), c = 1.0f - std::cos(angle);
  const float kx[3][3] = {{0, -k[2], k[1]}, {k[2], 0, -k[0]}, {-k[1], k[0], 0}};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      float k2 = 0.0f;
      for (size_t l = 0; l < 3; ++l) k2 += kx[i][l] * kx[l][j];
      m[i][j] += s * kx[i][j] + c * k2;
    }
  }
  return m;
}

/// The skew matrix row i of g: the measurement of a body rotation error on the gravity direction.
Vector3 SkewRow(const Vector3& g, size_t row) {
  // Row i times x is component i of the cross product of g and x: the first-order change of the
  // predicted gravity when correct(x) turns the attitude.
  const Vector3 rows[3] = {{0, -g[2], g[1]}, {g[2], 0, -g[0]}, {-g[1], g[0], 0}};
  return rows[row];
}

Quaternion FromMatrix(const double (&m)[3][3]) {
  // The branches keep the root well away from zero, since s is a divisor. A half turn about x has
  // diagonal (1, -1, -1) and trace -1, so the second branch gives s = 4, x = 1 and w = 0.
  const double trace = m[0][0] + m[1][1] + m[2][2];
  double x, y, z, w;
  if (trace > 0) {
    const double s = 2.0 * std::sqrt(trace + 1.0);
    w = 0.25 * s, x = (m[2][1] - m[1][2]) / s, y = (m[0][2] - m[2][0]) / s,
    z = (m[1][0] - m[0][1]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
    w = (m[2][1] - m[1][2]) / s, x = 0.25 * s, y = (m[0][1] + m[1][0]) / s,
    z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
    w = (m[0][2] - m[2][0]) / s, x = (m[0][1] + m[1][0]) / s, y = 0.25 * s,
    z = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
    w = (m[1][0] - m[0][1]) / s, x = (m[0][2] + m[2][0]) / s, y = (m[1][2] + m[2][1]) / s,
    z = 0.25 * s;
  }
  return Normalized(Quaternion{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                               static_cast<float>(w)});
}

/// An orthonormal triad from a primary and a secondary direction, as columns.
bool Triad(const Vector3& primary, const Vector3& secondary, double (&t)[3][3]) {
  // The primary direction is kept, and the secondary only sets the turn about it. Parallel or zero
  // inputs leave no cross product to normalise, hence the false return.
  const Vector3 a = Normalized(primary);
  const Vector3 b = Normalized(Cross(a, secondary));
  if (Norm(b) == 0.0f) return false;
  const Vector3 c = Cross(a, b);
  for (size_t i = 0; i < 3; ++i) t[i][0] = a[i], t[i][1] = b[i], t[i][2] = c[i];
  return true;
}

/// The rotation that takes the body triad onto the reference triad.
Quaternion AttitudeOfTriads(const double (&reference)[3][3], const double (&body)[3][3]) {
  double m[3][3]{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      for (size_t k = 0; k < 3; ++k) m[i][j] += reference[i][k] * body[j][k];
    }
  }
  return FromMatrix(m);
}

using DoubleMatrix3 = std::array<std::array<double, 3>, 3>;

/// The information of a two-vector solution, sum w (I - b b'): its inverse is the covariance.
DoubleMatrix3 TwoVectorInformation(const std::array<const Vector3*, 2>& vectors,
                                   const std::array<double, 2>& weights) {
  // A direction says nothing about rotation about itself, so one vector alone gives a singular
  // matrix; two that are not parallel are needed.
  DoubleMatrix3 f{};
  for (size_t v = 0; v < 2; ++v) {
    for (size_t i = 0; i < 3; ++i) {
      for (size_t j = 0; j < 3; ++j) {
        f[i][j] +=
            weights[v] * ((i == j ? 1.0 : 0.0) - double((*vectors[v])[i]) * (*vectors[v])[j]);
      }
    }
  }
  return f;
}

/// The inverse of f by its cofactors, made exactly symmetric; false when f is singular.
bool SymmetricInverse(const DoubleMatrix3& f, DoubleMatrix3& p) {
  const double det = f[0][0] * (f[1][1] * f[2][2] - f[1][2] * f[2][1]) -
                     f[0][1] * (f[1][0] * f[2][2] - f[1][2] * f[2][0]) +
                     f[0][2] * (f[1][0] * f[2][1] - f[1][1] * f[2][0]);
  if (det == 0.0) return false;
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      const size_t i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      p[i][j] = (f[i1][j1] * f[i2][j2] - f[i1][j2] * f[i2][j1]) / det;
    }
  }
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = i + 1; j < 3; ++j) p[i][j] = p[j][i] = 0.5 * (p[i][j] + p[j][i]);
  }
  return true;
}

}  // namespace

float TZNoiseRecord::at(float x) const {
  return std::clamp(slope * x + intercept, minimum, maximum);
}

void TZRunningStatistic::add(float x) {
  constexpr float kWeight = 0.05f;
  // The first value seeds the mean, so there is no jump from 0. A first 0 followed by a 1 gives a
  // mean of 0.05 and a variance of 0.95 * 0.05 = 0.0475.
  if (count++ == 0) {
    mean = x;
    variance = 0.0f;
    return;
  }
  const float error = x - mean;
  mean += kWeight * error;
  variance = (1.0f - kWeight) * (variance + kWeight * error * error);
}

void TZAttitudeFilter::reset() {
  initialised_ = false;
  vision_bias_ = false;
  attitude_ = {};
  reference_ = {};
  covariance_.d = kDefaultVariance;
  covariance_.u = {};
  gravity_low_pass_.init(kGravityTimeConstant, kStep);
  slow_low_pass_.init(kSlowTimeConstant, kStep);
  decimation_ = 0;
  previous_reference_ = {};
  difference_[0].clear();
  difference_[1].clear();
}

// The attitude takes body axes to a z-up frame, and this is that frame's downward axis seen from
// the body: an unturned device gives (0, 0, -1).
Vector3 TZAttitudeFilter::gravity() const {
  const Quaternion& q = attitude_;
  return {2 * (q.w * q.y - q.x * q.z), -2 * (q.y * q.z + q.w * q.x),
          2 * (q.x * q.x + q.y * q.y) - 1};
}

void TZAttitudeFilter::correct(const Vector3& theta) {
  attitude_ = Normalized(Multiply(attitude_, FromRotationVector(theta)));
}

void TZAttitudeFilter::gyroStep(const Vector3& rate, uint64_t time) {
  if (!initialised_ || !state_->hasPrevious()) return;
  // The interval runs from the last sample in state_, so this step has to come before state_ takes
  // the new one. Returning here also keeps the unsigned difference from wrapping.
  if (time <= state_->lastTime()) return;
  const float dt = static_cast<float>(time - state_->lastTime()) * 1e-6f;
  // The state does not keep a per-axis rate variance of its own: the gyro noise floor stands in.
  const float rate_variance = state_->partialVariance();
  const float q = 8e-9f * dt + dt * (dt * rate_variance);
  const Vector3 theta = dt * (0.5f * (state_->lastRate() + rate) - state_->bias());
  if (!covariance_.propagate(InverseRotation(theta), {q, q, q})) {
    // The old factors stay.
  }
  correct(theta);
}

TZAttitudeFilter::Update TZAttitudeFilter::accelerometerStep() {
  if (!initialised_) {
    if (initialise()) gravity_low_pass_.seed(gravity());
    return Update::kNone;
  }
  (void)gravity_low_pass_.update(gravity());
  if (++decimation_ % kDifferencePeriod == 0 && state_->hasPrevious()) RefreshDifferences();
  slow_low_pass_.update(state_->rotationStatistic());
  if (!state_->accelerometerFull()) return Update::kNone;
  if (!state_->enabled()) {
    gravityUpdate(state_->accelerometer(TZGyroState::kAccelerometerSamples - 1), 0.1f);
    return Update::kAccepted;
  }
  return GatedUpdate();
}

void TZAttitudeFilter::RefreshDifferences() {
  const Vector3 reference = Normalized(-1.0f * state_->averageAccelerometer());
  const Vector3 filtered = Normalized(gravity_low_pass_.value());
  difference_[0].add(Norm(reference - filtered));
  // The first distance after a reset is taken from a zero vector and is 1. A second one near 0
  // then gives a variance near 0.0475, above the 0.0012 gate, so the quiescent path stays shut
  // until that decays.
  difference_[1].add(Norm(reference - previous_reference_));
  previous_reference_ = reference;
}

TZAttitudeFilter::Update TZAttitudeFilter::GatedUpdate() {
  const float h = kNoise[0].at(std::sqrt(state_->largestAccelerometerVariance()));
  const float l = kNoise[1].at(std::fabs(Norm(state_->averageAccelerometer()) - 1.0f));
  const float m = kNoise[2].at(state_->rotationStatistic());
  const float o = state_->partialVariance();
  // at() clamps, so a value equal to the maximum means the input reached or passed the end of its
  // line.
  const bool rejected = h >= kNoise[0].maximum || l >= kNoise[1].maximum ||
                        o >= kPartialVarianceGate || m >= kNoise[2].maximum;
  if (!rejected) {
    const float noise = std::max({h, l, m});
    gravityUpdate(state_->newestAccelerometer(), noise * noise);
    return Update::kAccepted;
  }
  if (!QuiescentAllowed()) return Update::kRejected;
  // The ring average replaces the newest sample here, and its two noise terms saturate at their
  // maxima instead of rejecting.
  const Vector3 average = state_->averageAccelerometer();
  const float noise = std::max(kNoise[4].at(std::fabs(Norm(average) - 1.0f)),
                               kNoise[5].at(state_->rotationStatistic()));
  gravityUpdate(average, noise * noise);
  return Update::kQuiescent;
}

bool TZAttitudeFilter::QuiescentAllowed() const {
  return slow_low_pass_.value() < 0.1f && state_->stillnessAngle() < kHeadingChangeGate &&
         difference_[0].variance < kDifferenceGate[0] &&
         difference_[1].variance < kDifferenceGate[1];
}

void TZAttitudeFilter::quiescentUpdate(float q) {
  if (!initialised_) return;
  const Matrix3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  (void)covariance_.propagate(identity, {q, q, q});
}

void TZAttitudeFilter::applyVisionBias(float degrees, bool valid) {
  vision_bias_ = valid;
  if (!valid) {
    reference_ = {};
    return;
  }
  const Quaternion turn = FromRotationVector({0.0f, 0.0f, degrees * kRadiansPerDegree});
  // The turn is about the reference z axis and accumulates: valid calls of 10 and then 5 degrees
  // add up to 15, until an invalid one resets reference_.
  reference_ = Normalized(Multiply(turn, reference_));
}

void TZAttitudeFilter::gravityUpdate(const Vector3& a, float r) {
  const float norm = Norm(a);
  if (norm == 0.0f) return;
  const Vector3 measured = (-1.0f / norm) * a;  // The accelerometer reads the reaction: up.
  const Vector3 predicted = gravity();
  const Vector3 residual = measured - predicted;
  Vector3 x{};
  for (size_t axis = 0; axis < 3; ++axis) {
    const Vector3 h = SkewRow(predicted, axis);
    // The axes are applied one at a time, so the part that x already explains is taken off each
    // residual. If an update fails, the method returns before the attitude is touched.
    if (!covariance_.update(h, r, residual[axis] - Dot(h, x), x)) return;
  }
  // The accelerometer sees nothing of heading: drop the part about gravity.
  const Vector3 down = Normalized(predicted);
  x = x - Dot(x, down) * down;
  const float angle = Norm(x);
  const float separation = std::acos(std::clamp(Dot(measured, down), -1.0f, 1.0f));
  // A correction below 1 % of the tilt error is stretched to that size: at 0.1 rad apart, 0.0002
  // becomes 0.001, so a small gain cannot stall the return to gravity.
  if (angle > 0.0f && angle < 0.01f * separation) x = (0.01f * separation / angle) * x;
  correct(x);
}

bool TZAttitudeFilter::initialise() {
  if (!state_->accelerometerFull()) return false;
  const bool averaged = state_->hasAverage();
  const Vector3 down = Normalized(state_->averageAccelerometer());
  // The second vector must not lie near the gravity axis. The body x axis serves unless gravity is
  // within 45 degrees of it; then the cross product gives (-down[1], down[0], 0), perpendicular to
  // gravity. Passing the same vector as body and reference picks an arbitrary heading.
  const Vector3 second =
      std::fabs(down[0]) > std::cos(0.7853982f) ? Cross(down, {0, 0, -1}) : Vector3{1, 0, 0};
  const bool ok = initialiseState(second, second, 0.04f);
  TZ_LOG(1, "initialized down,%u,q.x,%f,q.y,%f,q.z,%f,q.w,%f, withAvgGrav, %d", ok ? 1u : 0u,
         attitude_.x, attitude_.y, attitude_.z, attitude_.w, averaged ? 1 : 0);
  return ok;
}

// Once initialised, gravity comes from the current attitude, so the tilt is kept and only the
// heading follows body and reference. A false return leaves attitude and covariance as they were.
bool TZAttitudeFilter::initialiseState(const Vector3& body, const Vector3& reference, float x) {
  // Up, as the accelerometer reads it; its ring mean is the averaged vector.
  const Vector3 a = initialised_ ? -1.0f * gravity() : state_->averageAccelerometer();
  const float norm = Norm(a);
  if (norm == 0.0f || std::fabs(norm - 1.0f) > 1.0f) return false;
  const float e = std::fabs(norm - 1.0f) / norm;
  const float second_weight = 1.0f / std::max(x, 0.04f);
  // The floor caps the weight at about 92. A reading of norm 1.25 has e = 0.2 and a weight of 1 /
  // 0.04 = 25.
  const float gravity_weight = 1.0f / std::max(e * e, 0.0109f);
  const Vector3 g_body = Normalized(a), n_body = Normalized(body);
  const Vector3 g_reference = {0, 0, 1}, n_reference = Normalized(reference);
  const float sine = Norm(Cross(g_body, n_body));
  if (sine < std::sin(0.17453292f)) {
    TZ_LOG(1, "n and g are too close %f", sine);
    TZ_LOG(1, "initializeState failed");
    return false;
  }
  double body_triad[3][3], reference_triad[3][3];
  if (!Triad(g_body, n_body, body_triad) || !Triad(g_reference, n_reference, reference_triad)) {
    TZ_LOG(1, "kappa zero!");
    TZ_LOG(1, "initializeState failed");
    return false;
  }
  attitude_ = AttitudeOfTriads(reference_triad, body_triad);
  const DoubleMatrix3 information =
      TwoVectorInformation({&g_body, &n_body}, {gravity_weight, second_weight});
  DoubleMatrix3 p{};
  // The attitude is already set by now, so a covariance that cannot be inverted or factored falls
  // back to the default instead of failing.
  if (!SymmetricInverse(information, p) || !covariance_.factorise(p)) {
    TZ_LOG(1, "invalid initial covariance !(P > 0), using default");
    covariance_.d = kDefaultVariance;
    covariance_.u = {};
  }
  initialised_ = true;
  tuning_gain_ = 0.1f;
  tuning_count_ = 3;
  return true;
}

}  // namespace tz

namespace tz {

float TZAttitudeFilter::headingVariance() const {
  const Vector3 down = Normalized(gravity());
  const Matrix3 p = covariance_.covariance();
  float variance = 0.0f;
  for (size_t i = 0; i < 3; ++i) {
    // Projects the covariance on the gravity axis: with down = (0, 0, -1) the sum is p[2][2].
    for (size_t j = 0; j < 3; ++j) variance += down[i] * p[i][j] * down[j];
  }
  return variance;
}

}  // namespace tz
