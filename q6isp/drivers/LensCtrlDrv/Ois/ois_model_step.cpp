// The model's loop step and safe-state step, both axes at once, under the model's lock.
#include "base/arithmetic.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"

namespace {
// Carries integer positions and references to the two axes' float controllers and their drives
// back through a saturating cast, so that both axes advance together under one lock.
// LoadSafeStateParams has to run before SafeStateStep, because an unconfigured axis answers with a
// drive of 0.
int32_t Truncate(float value) { return base::SaturateCast<int32_t>(value); }
}  // namespace

void COisModelDrv::Step(int32_t referenceX, int32_t referenceY, int32_t positionX,
                        int32_t positionY, int32_t* outputX, int32_t* outputY) {
  CScopedLock guard(lock);
  const float rx = static_cast<float>(referenceX);
  const float ry = static_cast<float>(referenceY);
  const float px = static_cast<float>(positionX);
  const float py = static_cast<float>(positionY);
  float ux = 0;
  float uy = 0;
  if (RunsLoadControllers()) {
    // Each axis is asked for its own method. The choice must hold between resets, since a
    // controller already stepped by one method answers 0 to the other.
    ux = loadX->queryUseRunBlocksStepMethod() != 0 ? loadX->runBlocks(rx, px) : loadX->run(rx, px);
    uy = loadY->queryUseRunBlocksStepMethod() != 0 ? loadY->runBlocks(ry, py) : loadY->run(ry, py);
  } else {
    ux = controllerX->run(rx, px);
    uy = controllerY->run(ry, py);
  }
  *outputX = Truncate(ux);
  *outputY = Truncate(uy);
}

void COisModelDrv::SafeStateStep(int32_t* positionX, int32_t* positionY, int32_t* driveX,
                                 int32_t* driveY) {
  // Both drives are computed before the positions are read, because safeState updates the
  // estimates that getSafeStatePosEstimate returns.
  CScopedLock guard(lock);
  *driveX = Truncate(loadX->safeState());
  *driveY = Truncate(loadY->safeState());
  *positionX = Truncate(loadX->getSafeStatePosEstimate());
  *positionY = Truncate(loadY->getSafeStatePosEstimate());
}

void COisModelDrv::LoadSafeStateParams(sOisSafeModeParams params) {
  CScopedLock guard(lock);
  // An axis already in the safe state keeps its parameters, as a new start and entry drive would
  // disturb the decay under way.
  if (loadX->getState() != COisControllerLoad::kSafe) {
    loadX->setSafeStateParams(
        {.decay = params.decay, .mode = params.mode, .start = params.startX, .rest = params.restX});
  }
  if (loadY->getState() != COisControllerLoad::kSafe) {
    loadY->setSafeStateParams(
        {.decay = params.decay, .mode = params.mode, .start = params.startY, .rest = params.restY});
  }
}
