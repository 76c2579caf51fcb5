// The device poses of lift-to-wake, from the gravity direction in the body frame (unit, pointing
// down: lying face up it is (0, 0, -1)). Pitch is 0 degrees face up, 90 upright, 180 face down;
// the swivel says how far the device is turned about the screen normal.
#pragma once

#include <cstdint>

#include "zizov/motion/Shared/Motion/math/TZVector.h"

namespace tz {

enum LiftPose : uint8_t {
  kPoseOther = 0,    ///< Not a pose a lift starts from or ends in.
  kPoseUpright = 1,  ///< Held up, top up: the usual viewing pose.
  kPoseFlat = 2,     ///< Lying face up.
  kPoseTilted = 3,   ///< Low pitch, turned.
  kPoseLow = 4,      ///< Low pitch, straight.
  kPoseSideways = 5,
  kPoseFaceDown = 6,
  kPoseMoving = 7,  ///< Reserved for a start in motion.
};

struct LiftAngles {
  float pitch;   ///< Degrees.
  float swivel;  ///< Degrees.
};

LiftAngles AnglesOf(const Vector3& gravity);
uint8_t PoseOf(const Vector3& gravity);
uint8_t PoseOf(const Vector3& gravity, const LiftAngles& angles);

}  // namespace tz
