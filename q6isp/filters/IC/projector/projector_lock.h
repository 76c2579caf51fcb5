// The projector lock held for a scope: a nesting kernel resource, or nothing before the control
// has one. The lock's status is what the control's locked operations answer.
#pragma once

#include "rtxc/rtxc.h"

namespace q6isp::projector {

class [[nodiscard]] ProjectorLock {
 public:
  explicit ProjectorLock(RESOURCE lock) : lock_(lock) {
    if (lock_ != 0) KS_lockw(lock_);
  }
  ~ProjectorLock() { static_cast<void>(Release()); }
  ProjectorLock(const ProjectorLock&) = delete;
  ProjectorLock& operator=(const ProjectorLock&) = delete;

  /// Releases early; the kernel's answer, or 0 without a lock.
  int Release() {
    const RESOURCE lock = lock_;
    lock_ = 0;
    return lock != 0 ? static_cast<int>(KS_unlock(lock)) : 0;
  }

 private:
  RESOURCE lock_;
};

}  // namespace q6isp::projector
