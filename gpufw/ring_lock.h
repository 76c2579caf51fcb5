// The ring lock as the trace, event and statistics writers take it: blocking on a thread, one try
// with interrupts masked or in interrupt context.
#pragma once

#include "gpufw/events.h"
#include "kernel/interrupts.h"

namespace gpufw {

class RingLockHold {
 public:
  RingLockHold()
      : masked_(!MRL_arch_in_thread_context() || !MRL_are_interrupts_enabled()),
        taken_(masked_ ? MRL_lock_try(&orvLocks.ring) == MRL_ST_OK
                       : MRL_lock_lock(&orvLocks.ring) == MRL_ST_OK) {}
  ~RingLockHold() {
    if (taken_) MRL_lock_unlock(&orvLocks.ring);
  }
  RingLockHold(const RingLockHold&) = delete;
  RingLockHold& operator=(const RingLockHold&) = delete;

  /// Interrupts masked: the writer may not wait.
  bool masked() const { return masked_; }
  bool taken() const { return taken_; }

 private:
  bool masked_;
  bool taken_;
};

}  // namespace gpufw
