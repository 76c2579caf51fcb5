// Focus enable and parking, shared by the closed-loop ROHM drivers. Standby with focus disabled
// changes only the power state: the fixed code stays on the coil.
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusRohmAps.h"

CAutoFocusRohmAps::CAutoFocusRohmAps(const char* name, CObject* parent, CSMBusController* bus,
                                     unsigned long address, RampDelays delays)
    : CAutoFocusDevice(name, parent, bus, address), delays_(delays) {}

uint32_t CAutoFocusRohmAps::Standby(bool enter) {
  if (!enter) {
    powerState = kPowerActive;
    return 0;
  }
  if (powerState == kPowerStandby) return 0;
  if (focusEnabled == 0) {
    powerState = kPowerStandby;
    return 0;
  }
  if (currentDAC != kZeroCurrent) (void)WriteDac(kZeroCurrent);
  currentDAC = kZeroCurrent;
  powerState = kPowerStandby;
  ParkingWrites();
  return 0;
}

int CAutoFocusRohmAps::FocusEnable(bool enable, unsigned short fixed) {
  focusEnabled = enable;
  fixedDAC = fixed;
  if (!enable) {
    currentDAC = fixed;
    if (powerState != kPowerStandby) (void)WriteDac(fixed);
  }
  return 0;
}

int CAutoFocusRohmAps::InfinityToStandby(unsigned int* delay) {
  if (delay != nullptr) *delay = delays_.park;
  if (focusEnabled == 0) {
    (void)WriteDac(fixedDAC);
    (void)Standby(true);
    return 1;
  }
  if (currentDAC != kZeroCurrent) {
    currentDAC = kZeroCurrent;
    olTargetDAC = kZeroCurrent;
    (void)WriteDac(kZeroCurrent);
    return 1;
  }
  (void)Standby(true);
  return 1;
}

void CAutoFocusRohmAps::WakeDelaySet(unsigned int* delay) const {
  if (delay != nullptr) *delay = delays_.wake;
}

uint32_t CAutoFocusRohmAps::InfinityToStandbyDelayGet() { return delays_.park; }
uint32_t CAutoFocusRohmAps::StandbyToInfinityDelayGet() { return delays_.park; }
