/*
 * Predicts the gyro bias at a temperature, from one straight line per axis or from eight lines
 * blended near their boundaries, and interpolates the model error of the table. Coefficients come
 * in degrees per second and results leave in rad/s. The linear command is first copied into a fit,
 * while the table is evaluated directly from its stored command.
 */
#include "zizov/motion/Shared/Motion/bias/TZBiasModel.h"

#include <cmath>

namespace tz {
namespace {

constexpr float kErrorUnit = 0.00017453292f;  ///< rad/s per table unit (0.01 degrees/s).
constexpr float kErrorOrigin = 2.0f;          ///< °C of the first error entry.
constexpr float kErrorPerDegree = 0.25f;      ///< Entries per °C.

Vector3 Line(const base::Le<float> (&slope)[3], const base::Le<float> (&intercept)[3], float t) {
  Vector3 bias;
  for (int i = 0; i < 3; ++i) bias[i] = (slope[i] * t + intercept[i]) * kRadiansPerDegree;
  return bias;
}

}  // namespace

LinearBiasFit LinearBiasFit::From(const LinearBiasCommand& command) {
  LinearBiasFit fit;
  for (int i = 0; i < 3; ++i) {
    fit.slope[i] = command.slope[i];
    fit.intercept[i] = command.intercept[i];
  }
  fit.age_hours = command.age_hours;
  return fit;
}

Vector3 LinearBiasFit::predict(float t) const {
  Vector3 bias;
  for (int i = 0; i < 3; ++i) bias[i] = (slope[i] * t + intercept[i]) * kRadiansPerDegree;
  return bias;
}

Vector3 BiasTable::predict(float t) const {
  const float h = command.half_width;
  int upper = BiasTableCommand::kSegments - 1;
  float boundary = 0.0f;
  bool between = false;
  for (int i = 0; i < BiasTableCommand::kSegments - 1; ++i) {
    // The first boundary whose blend zone ends above t picks the pair of segments. Beyond the last
    // zone the top segment applies alone.
    if (t < command.boundaries[i] + h) {
      upper = i + 1;
      boundary = command.boundaries[i];
      between = true;
      break;
    }
  }
  const BiasTableCommand::Segment& high = command.segments[upper];
  const Vector3 above = Line(high.slope, high.intercept, t);
  if (!between) return above;
  const BiasTableCommand::Segment& low = command.segments[upper - 1];
  const Vector3 below = Line(low.slope, low.intercept, t);
  // Runs from 0 to 1 across the zone: with a boundary of 30, a half-width of 2 and t at 31, s is
  // 0.75 and the smooth weight about 0.84. A half-width of 0 gives minus infinity here, hence the
  // lower line.
  const float s = (t - boundary) / (2.0f * h) + 0.5f;
  if (!(s > 0.0f)) return below;
  if (s >= 1.0f) return above;
  const float w = s * s * (3.0f - 2.0f * s);
  return below + w * (above - below);
}

float BiasTable::error(float t) const {
  constexpr int kLast = BiasTableCommand::kErrors - 1;
  const float e = (t - kErrorOrigin) * kErrorPerDegree;
  float entry;
  // Written as a negation so that NaN also takes the first entry and never reaches the cast to
  // int.
  if (!(e >= 0.0f)) {
    entry = command.error[0];
  } else if (e >= static_cast<float>(kLast)) {
    entry = command.error[kLast];
  } else {
    // At 28 °C e is 6.5, halfway between entries 6 and 7.
    const int i = static_cast<int>(e);
    const float f = e - static_cast<float>(i);
    entry = command.error[i] + f * (command.error[i + 1] - command.error[i]);
  }
  return entry * kErrorUnit;
}

bool BiasTable::sameModel(const BiasTableCommand& other) const {
  for (int s = 0; s < BiasTableCommand::kSegments; ++s) {
    for (int i = 0; i < 3; ++i) {
      if (command.segments[s].slope[i] != other.segments[s].slope[i]) return false;
      if (command.segments[s].intercept[i] != other.segments[s].intercept[i]) return false;
    }
  }
  for (int i = 0; i < BiasTableCommand::kSegments - 1; ++i) {
    if (command.boundaries[i] != other.boundaries[i]) return false;
  }
  if (command.half_width != other.half_width) return false;
  for (int i = 0; i < BiasTableCommand::kErrors; ++i) {
    if (command.error[i] != other.error[i]) return false;
  }
  return true;
}

}  // namespace tz
