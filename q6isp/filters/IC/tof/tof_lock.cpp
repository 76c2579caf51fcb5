// The sequencer's locks over the kernel's nesting resources.
#include "q6isp/filters/IC/tof/tof_lock.h"

#include "vrn/os/pools.h"

namespace q6isp::tof {

bool TofLock::Create() {
  if (CResourcePool::instance == nullptr) return false;
  resource_ = static_cast<RESOURCE>(CResourcePool::instance->Acquire());
  if (resource_ == 0) return false;
  KS_defres(resource_, PRIORITY_INHERITANCE);
  return true;
}

void TofLock::Take() {
  if (resource_ != 0) (void)KS_lockw(resource_);
}

bool TofLock::TryTake() {
  if (resource_ == 0) return true;
  const KSRC result = KS_lock(resource_);
  return result == RC_GOOD || result == RC_NESTED;
}

void TofLock::Give() {
  if (resource_ != 0) (void)KS_unlock(resource_);
}

}  // namespace q6isp::tof
