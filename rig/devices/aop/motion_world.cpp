#include "rig/devices/aop/motion_world.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace rig {
namespace {

using Vector = MotionWorld::Vector;
using Quaternion = MotionWorld::Quaternion;

constexpr double kStandardGravity = 9.80665;  // m/s^2 in 1 g.
constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr Quaternion kIdentity{1, 0, 0, 0};

double Seconds(Duration span) { return std::chrono::duration<double>(span).count(); }

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
          a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
          a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
          a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

Quaternion AboutAxis(const Vector& axis, double degrees) {
  const double half = degrees * kRadiansPerDegree / 2;
  const double s = std::sin(half);
  return {std::cos(half), axis[0] * s, axis[1] * s, axis[2] * s};
}

/// The world vector `v` in the frame of a body at `attitude`.
Vector IntoBody(const Quaternion& attitude, const Vector& v) {
  const Quaternion conjugate{attitude[0], -attitude[1], -attitude[2], -attitude[3]};
  const Quaternion turned = Multiply(Multiply(conjugate, {0, v[0], v[1], v[2]}), attitude);
  return {turned[1], turned[2], turned[3]};
}

Vector Normalised(const Vector& v) {
  const double norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / norm, v[1] / norm, v[2] / norm};
}

/// The half-cosine profile: its value, and its first and second derivatives, from 0 to 1 over T.
struct Profile {
  double value, first, second;
};
Profile HalfCosine(double t, double span) {
  const double w = std::numbers::pi / span;
  return {(1 - std::cos(w * t)) / 2, w * std::sin(w * t) / 2, w * w * std::cos(w * t) / 2};
}

}  // namespace

MotionWorld& MotionWorld::Append(Step step) {
  step.start = steps_.empty() ? kIdentity : EndOf(steps_.back());
  steps_.push_back(step);
  return *this;
}

MotionWorld& MotionWorld::Rest(Duration span) {
  return Append({.kind = Kind::kRest, .seconds = Seconds(span), .axis = {0, 0, 1}});
}

MotionWorld& MotionWorld::Turn(const Vector& axis, double degrees, double rate) {
  return Append({.kind = Kind::kTurn,
                 .seconds = std::abs(degrees / rate),
                 .axis = Normalised(axis),
                 .degrees = degrees});
}

MotionWorld& MotionWorld::Lift(Duration span, double degrees, double metres) {
  return Append({.kind = Kind::kLift,
                 .seconds = Seconds(span),
                 .axis = {1, 0, 0},
                 .degrees = degrees,
                 .metres = metres});
}

MotionWorld& MotionWorld::Bounce(Duration span, double hertz, double g) {
  return Append({.kind = Kind::kBounce,
                 .seconds = Seconds(span),
                 .axis = {0, 0, 1},
                 .degrees = 0,
                 .metres = 0,
                 .hertz = hertz,
                 .peak = g});
}

Quaternion MotionWorld::EndOf(const Step& step) {
  return Multiply(step.start, AboutAxis(step.axis, step.degrees));
}

MotionWorld::Truth MotionWorld::Within(const Step& step, double t) {
  double angle = 0;
  double rate = 0;
  double lift = 0;  // Upward acceleration in the world, in g.
  switch (step.kind) {
    case Kind::kRest:
      break;
    case Kind::kTurn:
      rate = step.degrees / step.seconds;
      angle = rate * t;
      break;
    case Kind::kLift: {
      const Profile profile = HalfCosine(t, step.seconds);
      angle = step.degrees * profile.value;
      rate = step.degrees * profile.first;
      lift = step.metres * profile.second / kStandardGravity;
      break;
    }
    case Kind::kBounce:
      lift = step.peak * std::sin(2 * std::numbers::pi * step.hertz * t);
      break;
  }
  Truth truth;
  truth.attitude = Multiply(step.start, AboutAxis(step.axis, angle));
  for (size_t i = 0; i < 3; ++i) truth.rate[i] = step.axis[i] * rate;
  truth.specific_force = IntoBody(truth.attitude, {0, 0, 1 + lift});
  return truth;
}

MotionWorld::Truth MotionWorld::At(Time time) const {
  Truth truth = Moving(time);
  truth.magnetic_field = IntoBody(truth.attitude, kEarthField);
  return truth;
}

MotionWorld::Truth MotionWorld::Moving(Time time) const {
  double t = Seconds(time - start_);
  if (steps_.empty()) return Within({.kind = Kind::kRest, .start = kIdentity}, 0);
  if (t < 0) return Within({.kind = Kind::kRest, .start = kIdentity}, 0);
  for (const Step& step : steps_) {
    if (t < step.seconds) return Within(step, t);
    t -= step.seconds;
  }
  return Within({.kind = Kind::kRest, .start = EndOf(steps_.back())}, 0);
}

Time MotionWorld::end() const {
  double seconds = 0;
  for (const Step& step : steps_) seconds += step.seconds;
  return start_ + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

namespace {

template <typename Member>
Vector Mean(const MotionWorld& world, Member member, Time from, Time to, Duration step) {
  Vector sum{};
  size_t count = 0;
  for (Time time = from + step / 2; time < to; time += step, ++count) {
    const Vector value = world.At(time).*member;
    for (size_t i = 0; i < 3; ++i) sum[i] += value[i];
  }
  for (double& axis : sum) axis /= count == 0 ? 1 : double(count);
  return sum;
}

}  // namespace

Vector MotionWorld::MeanRate(Time from, Time to, Duration step) const {
  return Mean(*this, &Truth::rate, from, to, step);
}

Vector MotionWorld::MeanForce(Time from, Time to, Duration step) const {
  return Mean(*this, &Truth::specific_force, from, to, step);
}

Vector MotionWorld::MeanField(Time from, Time to, Duration step) const {
  return Mean(*this, &Truth::magnetic_field, from, to, step);
}

}  // namespace rig
