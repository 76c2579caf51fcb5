// The framework's mutex: a kernel lock that nests for its owner.
#pragma once

#include <cstdint>

#include "kernel/core/lock.h"

/// The lock comes first, so a mutex's handle also names its kernel lock.
struct _vrn_mutex {
  mrl_lock lock;
  uint64_t reserved = 0;
  uint32_t recursion = 0;  ///< Zero while the owner holds it once.
};
using VRNMUTEX = _vrn_mutex*;

inline void vrnMutexLock(VRNMUTEX mutex) {
  if (MRL_lock_lock(&mutex->lock) == MRL_ST_ALREADY_OWNED) ++mutex->recursion;
}

/// Does nothing unless the caller owns the mutex.
inline void vrnMutexUnlock(VRNMUTEX mutex) {
  if (MRL_lock_owner(&mutex->lock) != __mrl_current_thread) return;
  if (mutex->recursion != 0) {
    --mutex->recursion;
  } else {
    MRL_lock_unlock(&mutex->lock);
  }
}
