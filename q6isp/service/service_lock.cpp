// The services' locks on the task kernel; see service_lock.h.
#include "q6isp/service/service_lock.h"

#include "vrn/os/pools.h"

namespace service_lock {

// Represents a lock by its pool resource number, with 0 meaning none, so Take, Give and Return do
// nothing when Make found no pool and services still run, unlocked.
RESOURCE Make() {
  if (CResourcePool::instance == nullptr) return 0;
  const RESOURCE lock = CResourcePool::instance->Acquire();
  KS_defres(lock, PRIORITY_INHERITANCE);
  return lock;
}

void Return(RESOURCE lock) {
  if (lock != 0 && CResourcePool::instance != nullptr) (void)CResourcePool::instance->Return(lock);
}

void Take(RESOURCE lock) {
  if (lock != 0) (void)KS_lockw(lock);
}

void Give(RESOURCE lock) {
  if (lock != 0) (void)KS_unlock(lock);
}

}  // namespace service_lock
