// A scope guard for a kernel mutex that may be absent (the queue lock exists on Q8 only) and may
// be let go before the end of its scope.
#pragma once

#include "vrn/os/os.h"

class [[nodiscard]] COptionalLock {
 public:
  explicit COptionalLock(os::Mutex mutex) : mutex_(mutex) {
    if (mutex_ != 0) os::Lock(mutex_);
  }
  ~COptionalLock() { Release(); }
  COptionalLock(const COptionalLock&) = delete;
  COptionalLock& operator=(const COptionalLock&) = delete;

  void Release() {
    if (mutex_ != 0) os::Unlock(mutex_);
    mutex_ = 0;
  }

 private:
  os::Mutex mutex_;
};
