// The focus movement's use of motion samples: gravity along the optical axis, fed to the actuator
// while the lens is idle and the position system does not hold it.
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"

int CLensCtrlAfDrv::MotionDataProcess(const sMotionDataMeta* motion) {
  if (motion == nullptr || motion->packType != kMotionPackDecoded || actuator == nullptr ||
      fsm_ == nullptr) {
    return 0;
  }
  const uint32_t mode = ApsRunMode();
  // Gravity moves an idle lens only where the position system does not hold it.
  const bool modeAllows = mode == 0 || mode == 2 || mode == 4 || mode == 5 || mode > 7;
  const bool allow = StateGet() == focus_fsm::FocusIdle && modeAllows;
  return actuator->UpdateZGravity(motion->gravity[2], allow);
}
