// The scheduled observer controller with gravity along the optical axis as a third input
// (256 × (g − 1)). Products with Q = 0 keep their fixed matrices.
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"

float CApsControllerPositionStabilizationM3J::run(float target, float position) {
  return core_.Step(target, position, 256.0f * core_.gravityOffset());
}

void CApsControllerPositionStabilizationM3J::reset() { core_.ClearStates(); }

void CApsControllerPositionStabilizationM3J::setF0(float f0) { core_.Schedule(f0); }

void CApsControllerPositionStabilizationM3J::setGravity(float g) { core_.SetGravity(g); }

void CApsControllerPositionStabilizationM3J::setGravitySag(float sag) { core_.SetGravitySag(sag); }

void CApsControllerPositionStabilizationM3J::getInnerLoopParam(sInnerLoopParams* params) {
  if (params != nullptr) *params = innerLoop_;
}

float CApsControllerPositionStabilizationM3J::getILGain(float) { return innerLoop_.gain; }
