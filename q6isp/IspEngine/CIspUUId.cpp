// The version counter of the register shadows.
#include "q6isp/IspEngine/CIspUUId.h"

#include "vrn/os/pools.h"

// Hands out version numbers from a counter read and raised under a lock, so concurrent callers get
// different numbers until the 32-bit counter wraps.
CIspUUId::CIspUUId(const char* name, CObject* parent) : CObject(name, parent) {
  lock_ = CResourcePool::instance->Acquire();
  KS_defres(lock_, 1);
  instance = this;
}

CIspUUId::~CIspUUId() {
  if (instance == this) instance = nullptr;
  CResourcePool::instance->Return(lock_);
}

uint32_t CIspUUId::Take() {
  KS_lockw(lock_);
  const uint32_t version = next_++;
  KS_unlock(lock_);
  return version;
}
