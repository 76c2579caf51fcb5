#include "rig/devices/camera/chips/lens_actuator.h"

namespace rig {

double LensActuator::LogicalAt(Time at) const {
  const VcmLens::Physics& physics = lens_.physics();
  const double code = (lens_.PositionAt(at) - physics.z0) / physics.micronsPerCode;
  const double span = static_cast<double>(map_.macro) - map_.infinity;
  return span != 0 ? (code - map_.infinity) * 255.0 / span : 0.0;
}

double LensActuator::CodeOf(double logical) const {
  return map_.infinity + (static_cast<double>(map_.macro) - map_.infinity) * logical / 255.0;
}

}  // namespace rig
