// The factory of the images whose channel controller is the current generation's.
#include "q6isp/common/imageflow/Q8/creation_table.h"
#include "q6isp/controller/target/CDualStreamController.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"

CDSControllerBase* CDualStreamController::ControllerCreate(const char* name, int priority,
                                                           CBufferPoolDynamicManager* poolManager,
                                                           bool sharedCached,
                                                           unsigned long channels) {
  return CDSControllerQ8::ControllerCreate(name, this, priority, sharedCached, poolManager,
                                           channels, PrintEnabled(), KeptFlag(),
                                           ImageFlowProductCreators());
}

void CDualStreamController::ControllerDelete(CDSControllerBase* controller) { delete controller; }
