/*
 * Converts between lens position, code and logical position, LogicalAt undoing the map of CodeOf.
 */
#include "rig/devices/camera/chips/lens_actuator.h"

namespace rig {

double LensActuator::LogicalAt(Time at) const {
  const VcmLens::Physics& physics = lens_.physics();
  const double code = (lens_.PositionAt(at) - physics.z0) / physics.micronsPerCode;
  return (code - map_.infinity) * 256.0 / Span();
}

// Infinity 100 and macro 355 give 256, one code a position.
double LensActuator::Span() const { return static_cast<double>(map_.macro) - map_.infinity + 1; }

double LensActuator::CodeOf(double logical) const {
  return map_.infinity + Span() * logical / 256.0;
}

}  // namespace rig
