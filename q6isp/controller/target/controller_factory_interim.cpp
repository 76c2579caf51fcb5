// The factory of the images whose channel controller is still the interim one.
#include "q6isp/controller/target/CDSControllerInterim.h"
#include "q6isp/controller/target/CDualStreamController.h"

CDSControllerBase* CDualStreamController::ControllerCreate(const char* name, int priority,
                                                           CBufferPoolDynamicManager* poolManager,
                                                           bool sharedCached,
                                                           unsigned long channels) {
  return new CDSControllerInterim(name, this, priority, sharedCached, poolManager, channels,
                                  PrintEnabled(), KeptFlag());
}

void CDualStreamController::ControllerDelete(CDSControllerBase* controller) { delete controller; }
