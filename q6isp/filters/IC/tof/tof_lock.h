// The sequencer's two locks: kernel resources from the resource pool, defined as mutexes. Commands
// take them waiting; the frame-done processing only tries them, so a sequence being built is
// never played half-made.
#pragma once

#include "rtxc/rtxc.h"

namespace q6isp::tof {

class TofLock {
 public:
  /// Takes a resource from the pool and defines it as a mutex; false when none is free.
  bool Create();
  void Take();
  /// Without waiting; false while another holds it.
  [[nodiscard]] bool TryTake();
  void Give();

 private:
  RESOURCE resource_ = 0;
};

/// Holds a lock, taken waiting, for a scope; Release gives it back early.
class [[nodiscard]] TofLockHold {
 public:
  explicit TofLockHold(TofLock& lock) : lock_(&lock) { lock_->Take(); }
  ~TofLockHold() { Release(); }
  TofLockHold(const TofLockHold&) = delete;
  TofLockHold& operator=(const TofLockHold&) = delete;
  void Release() {
    if (lock_ != nullptr) lock_->Give();
    lock_ = nullptr;
  }

 private:
  TofLock* lock_;
};

}  // namespace q6isp::tof
