/*
 * Translates between focus positions in Q8 µm and signed coil drives, allowing for gravity g along
 * the way. The open-loop functions limit a target to the stops, take a slope from the calibrated
 * current curve and multiply it by the distance from the rest position; the closed-loop one
 * applies a local slope to a control effort instead. Drives end in one clamp, so results stay
 * within ±kMaxDrive. The logical conversions at the end map drives and positions onto a 0 to 255
 * style scale.
 */
#include "focus_moves.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace ad584x {
namespace {

int16_t ClampDrive(float drive) {
  const int32_t truncated = base::SaturateCast<int32_t>(drive);
  return static_cast<int16_t>(std::clamp<int32_t>(truncated, -kMaxDrive, kMaxDrive));
}

/// σ = d1 + d2 Δ + d3 Δ², Δ in µm from the neutral position.
float SecantSlope(const FocusMoveModel& model, float delta) {
  // Current over distance for the cubic d1 Δ + d2 Δ² + d3 Δ³, so multiplying by a distance gives a
  // current without dividing by Δ, which may be 0.
  const auto& d = model.currentOfPosition;
  return d.c1 + d.c2 * delta + d.c3 * delta * delta;
}

}  // namespace

// At g = 1 the lens rests at neutral, at g = 0 one sag away from it and at g = -1 two.
int32_t RestPosition(const FocusMoveModel& model, float g) {
  return base::SaturateCast<int32_t>((1.0f - g) * static_cast<float>(model.gravitySag) +
                                     static_cast<float>(model.neutral));
}

int32_t LimitToStops(const FocusMoveModel& model, int32_t z) {
  if (model.topStop == 0.0f) return z;
  z = std::max(z, base::SaturateCast<int32_t>(model.bottomStop * 256.0f));
  return std::min(z, base::SaturateCast<int32_t>(model.topStop * 256.0f));
}

OpenLoopPrediction PredictOpenLoop(const FocusMoveModel& model, int16_t drive, float g) {
  OpenLoopPrediction result{.z = 0, .region = 0};
  // Removes the drive spent on gravity: nothing at g = 1, the full span at g = -1.
  const float d = drive - (1.0f - g) * 0.5f * model.gravityDriveSpan;
  const float b = model.bottomLinearDrive;
  const float t = model.topLinearDrive;
  const auto& p = model.positionOfCurrent;
  float z;
  // Beyond either linear limit the position continues along the curve's tangent at that limit,
  // since the polynomial is used only between them. The factor 256 turns µm into Q8.
  if (d > t) {
    z = model.topLinearPosition +
        256.0f * ((d - t) / kDriveCountsPerMa) * p.Slope(t / kDriveCountsPerMa);
  } else if (d < b) {
    z = model.bottomLinearPosition +
        256.0f * ((d - b) / kDriveCountsPerMa) * p.Slope(b / kDriveCountsPerMa);
  } else {
    z = 256.0f * p(d / kDriveCountsPerMa);
  }
  int32_t zi = base::SaturateCast<int32_t>(z);
  if (model.topStop != 0.0f) {
    zi = LimitToStops(model, zi);
    // Exact equality works because LimitToStops computes the stop with the same expression.
    if (zi == base::SaturateCast<int32_t>(model.bottomStop * 256.0f)) result.region = 1;
  }
  // Summed in 64 bits so that two large positions cannot overflow.
  const int64_t middle = (static_cast<int64_t>(model.zLaserTop) + model.zLaserBottom) / 2;
  if (d >= b && d <= t && zi <= middle) result.region = g >= -0.25f ? 1 : 2;
  result.z = zi;
  return result;
}

Drive OpenLoopDrive(const FocusMoveModel& model, int32_t z, float g) {
  z = LimitToStops(model, z);
  // The slope is taken at the distance from neutral, but the drive is proportional to the distance
  // from rest, so a target at the rest position needs no drive.
  const float delta = static_cast<float>(z - model.neutral) / 256.0f;
  const float slope = SecantSlope(model, delta);
  const float span = static_cast<float>(static_cast<int64_t>(z) - RestPosition(model, g));
  return {.drive = ClampDrive(slope * span * kDriveCountsPerMa / 256.0f), .slope = slope};
}

// Inverse of the scaling in ClosedLoopDrive: gives the Q8 effort that a drive stands for, given
// the slope returned with it. The slope must not be 0.
int32_t DriveValue(int16_t drive, float slope) {
  return base::SaturateCast<int32_t>(drive * 256.0f * (1.0f / slope) / kDriveCountsPerMa);
}

int16_t PositionToDrive(const FocusMoveModel& model, int32_t z, int32_t z0) {
  const float x = static_cast<float>(z) / 256.0f;
  const auto& d = model.currentOfPosition;
  const float slope = model.loopGain * (d.c1 + d.c2 * x + d.c3 * x * x);
  return ClampDrive(slope * kDriveCountsPerMa * static_cast<float>(z - z0) / 256.0f);
}

// Uses the derivative of the current curve, not the secant: with d1 = 2, d2 = 0.01, d3 = 0 and Δ =
// 100 the secant is 3 but this slope is 4. Both clamps need their lower bound no greater than the
// upper.
Drive ClosedLoopDrive(const FocusMoveModel& model, int32_t effort, int32_t p) {
  p = std::clamp(p, model.linearBottom, model.linearTop);
  const float delta = static_cast<float>(p - model.neutral) / 256.0f;
  const auto& d = model.currentOfPosition;
  float slope = d.c1 + 2.0f * d.c2 * delta + 3.0f * d.c3 * delta * delta;
  slope =
      std::clamp(slope, model.slopeLow * model.nominalSlope, model.slopeHigh * model.nominalSlope);
  slope *= model.loopGain;
  return {.drive = ClampDrive(slope * static_cast<float>(effort) * kDriveCountsPerMa / 256.0f),
          .slope = slope};
}

Drive VelocityOpenLoopStep(const FocusMoveModel& model, closed_loop::CVelocityFilter& filter,
                           float velocityGain, int32_t z, int32_t linearPosition, float g) {
  z = LimitToStops(model, z);
  const float f = filter.SmoothTarget(static_cast<float>(z));
  float damped = f;
  const float measured = static_cast<float>(linearPosition);
  // During warm-up the filter just takes in the measurement, and the target goes undamped.
  if (filter.WarmingUp()) {
    filter.TakeMeasured(measured);
  } else {
    damped = f + filter.Damp(velocityGain, filter.VelocityOf(measured));
  }
  // The slope follows the smoothed target without damping, so velocity corrections change the
  // distance but not the slope.
  const float delta = static_cast<float>(base::SaturateCast<int32_t>(f - model.neutral)) / 256.0f;
  float slope = SecantSlope(model, delta);
  if (model.boundedVelocitySlope) {
    const float u = model.nominalSlope;
    slope = std::clamp(model.loopGain * slope, 0.8f * u, 1.2f * u);
  }
  // Returns zero drive for the early steps, after the filter has been updated, so its state still
  // advances.
  if (filter.steps() <= 3) return {.drive = 0, .slope = slope};
  const float span = static_cast<float>(base::SaturateCast<int32_t>(damped)) -
                     static_cast<float>(RestPosition(model, g));
  return {.drive = ClampDrive(slope * span * kDriveCountsPerMa / 256.0f), .slope = slope};
}

namespace {

// Counts both ends, so a full-scale code maps below 256.
int32_t RangeSpan(const LogicalRange& range) {
  return static_cast<int32_t>(range.maxHWPosLimited) - range.minHWPos + 1;
}

}  // namespace

// Shifts the signed drive to an offset code first: with a range of 0 to 2047, drive 0 becomes 1024
// and then 128. The inner max keeps the clamp bounds ordered when the range is reversed.
uint16_t LogicalOfDrive(const LogicalRange& range, int16_t lastDrive) {
  const int32_t code = std::clamp<int32_t>(lastDrive + 1024, range.minHWPos,
                                           std::max(range.minHWPos, range.maxHWPosLimited));
  return static_cast<uint16_t>(base::DivideOrZero((code - range.minHWPos) * 256, RangeSpan(range)));
}

uint16_t LogicalOfGravity(const LogicalRange& range, uint16_t z, float g) {
  // An empty range maps everything to 0 rather than dividing by it.
  const int32_t span = RangeSpan(range);
  const auto lo = static_cast<uint32_t>(
      base::DivideOrZero((static_cast<int32_t>(range.lowerDac) - range.minHWPos) * 256, span));
  const auto hi = static_cast<uint32_t>(
      base::DivideOrZero((static_cast<int32_t>(range.upperDac) - range.minHWPos) * 256, span));
  // Gravity moves both cut-offs. With lo = 20 and hi = 200, g = 1 gives a = 20, so z = 100 becomes
  // 80; g = -1 gives a = 0 and top = 200, so z = 200 already returns 255.
  const float g1 = g + 1.0f;
  const uint32_t a = base::SaturateCast<uint32_t>(g1 * static_cast<float>(lo) / 2.0f);
  if (z <= a) return 0;
  const int32_t top = base::SaturateCast<int32_t>(g1 * (255.0f - static_cast<float>(lo)) / 2.0f +
                                                  static_cast<float>(hi));
  if (z >= top) return 255;
  return static_cast<uint16_t>(z - a);
}

}  // namespace ad584x
