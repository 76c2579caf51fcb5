// What a controller inherits for the slots it does not override.
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"

// The setters discard their argument, so a controller that inherits them is unaffected by
// calibration, gravity or plant-model updates, and the queries report zero gain and no
// feed-forward.
void CApsController::init(float) {}
void CApsController::setF0(float) {}
void CApsController::setGravity(float) {}
void CApsController::setGravitySag(float) {}

void CApsController::getInnerLoopParam(sInnerLoopParams* params) {
  if (params != nullptr) params->enabled = 0;
}

void CApsController::setNVMParameters(CNVMAPSControllerParam*) {}
float CApsController::getILGain(float) { return 0.0f; }
void CApsController::setControlArch(APSControlArchTypes) {}
void CApsController::setPlantModel(idolModel_t*) {}
void CApsController::updatePlantModel(idolModel_t*) {}

// Dispatches to the derived two-argument step; the pointer is never touched, so it may be null.
float CApsController::run(float target, float position, float*) { return run(target, position); }

bool CApsController::queryFFWDEnabled() const { return false; }
void CApsController::setZTarget(float) {}
