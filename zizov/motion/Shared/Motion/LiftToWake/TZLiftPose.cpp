/*
 * Turns a gravity vector into a pitch and a swivel angle in degrees, then sorts the pair into a
 * pose code. The one-argument PoseOf derives the angles itself; the other takes them ready-made
 * but still reads the vector's y component. Nothing is kept between calls.
 */
#include "zizov/motion/Shared/Motion/LiftToWake/TZLiftPose.h"

#include <algorithm>
#include <cmath>

namespace tz {
namespace {

float Degrees(float radians) { return radians * kDegreesPerRadian; }

float SwivelOf(const Vector3& g, float pitch) {
  const float a = std::fabs(g[0]);
  const float b = std::fabs(g[1]);
  // With little y the ratio a / b blows up, so the swivel is taken from the pitch: 40 degrees
  // gives 60 when x is at least as strong as y.
  if (b < 0.25f) return pitch > 150.0f || b > a ? pitch : std::min(1.5f * pitch, 90.0f);
  const float e = Degrees(std::atan(a / b));
  if (pitch <= 30.0f && a < 0.4f) return std::min(e, b > 2 * a ? 25.0f : 30.0f);
  // Positive y mirrors the angle: 20 becomes 160, which PoseOf rejects as above 135.
  return g[1] > 0.4f ? 180.0f - e : e;
}

/// The pitch leads the swivel, or both are small and close.
bool PitchLeads(float pitch, float swivel) {
  return pitch > 1.15f * swivel || (pitch < 45.0f && std::fabs(pitch - swivel) < 0.2f * pitch);
}

}  // namespace

LiftAngles AnglesOf(const Vector3& g) {
  const float pitch = Degrees(std::atan2(std::sqrt(g[0] * g[0] + g[1] * g[1]), -g[2]));
  return {.pitch = pitch, .swivel = SwivelOf(g, pitch)};
}

uint8_t PoseOf(const Vector3& gravity) { return PoseOf(gravity, AnglesOf(gravity)); }

uint8_t PoseOf(const Vector3& g, const LiftAngles& angles) {
  const float p = angles.pitch;
  const float s = angles.swivel;
  const float y = g[1];
  if (s > 135.0f || (p > 135.0f && s > 45.0f)) return kPoseOther;
  if (p <= 30.0f && y >= -0.15f && y <= 0.2f) return kPoseFlat;
  if (y > -0.15f) return kPoseOther;
  if (p > 135.0f) return kPoseFaceDown;
  // Order matters: between 25 and 30 degrees of pitch this test overlaps the next, which gets the
  // poses where the pitch does not lead.
  if (p > 25.0f && s <= 25.0f && PitchLeads(p, s)) return kPoseUpright;
  if (p <= 30.0f && s <= 25.0f) return kPoseLow;
  if (p <= 30.0f) return kPoseTilted;
  if (PitchLeads(p, s) && s < 45.0f && p <= 85.0f) return kPoseSideways;
  return kPoseOther;
}

}  // namespace tz
