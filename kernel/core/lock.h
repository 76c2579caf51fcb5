// The kernel mutex, with priority inheritance and direct hand-off, and what is built on it: the
// recursive lock and the run-once guard.
//
// Locks are for threads and the boot context; taking one in an interrupt handler is fatal. All
// three records are ready when zero.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/core/thread.h"
#include "kernel/status.h"

/// Not recursive: a second take by the owner answers MRL_ST_ALREADY_OWNED and is not counted.
struct mrl_lock {
  static constexpr uintptr_t kWaiters = 1;    ///< A thread may be blocked on the lock.
  static constexpr uintptr_t kNoHandOff = 2;  ///< Release frees it and the waiter competes again.
  static constexpr uintptr_t kFlags = kWaiters | kNoHandOff;

  std::atomic<uintptr_t> word = 0;  ///< The owner's record, and the flags.
};

MRL_status MRL_lock_init(mrl_lock* lock);
/// Never blocks: MRL_ST_OK, MRL_ST_ALREADY_OWNED or MRL_ST_NOT_OWNER. Usable with IRQs masked.
[[nodiscard]] MRL_status MRL_lock_try(mrl_lock* lock);
MRL_status MRL_lock_lock(mrl_lock* lock);
MRL_status MRL_lock_unlock(mrl_lock* lock);
/// Null when the lock is free.
_mrl_thread* MRL_lock_owner(const mrl_lock* lock);

struct mrl_recursive_lock {
  mrl_lock lock;
  uint32_t count = 0;
};

namespace kernel {
/// What the recursive lock and the thread keys answer in place of a status when they fail.
inline constexpr int kThreadError = 3;
}  // namespace kernel

/// 0, or `kernel::kThreadError`.
int _mrl_recursive_lock(mrl_recursive_lock* lock);
void _mrl_recursive_unlock(mrl_recursive_lock* lock);

struct mrl_once {
  std::atomic<bool> done = false;
  mrl_recursive_lock lock;
};

/// Calls `function` once in the life of the image; callers that come meanwhile wait for it.
void _mrl_once(mrl_once* guard, void (*function)());
inline void _mrl_once_run(mrl_once* guard, void (*function)()) { _mrl_once(guard, function); }

namespace kernel {

/// Holds a lock for a scope. Guards nest: only the one that took the lock releases it.
class LockGuard {
 public:
  explicit LockGuard(mrl_lock& lock) : lock_(lock), taken_(MRL_lock_lock(&lock) == MRL_ST_OK) {}
  ~LockGuard() {
    if (taken_) MRL_lock_unlock(&lock_);
  }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  mrl_lock& lock_;
  bool taken_;
};

class RecursiveLockGuard {
 public:
  explicit RecursiveLockGuard(mrl_recursive_lock& lock) : lock_(lock) {
    _mrl_recursive_lock(&lock);
  }
  ~RecursiveLockGuard() { _mrl_recursive_unlock(&lock_); }
  RecursiveLockGuard(const RecursiveLockGuard&) = delete;
  RecursiveLockGuard& operator=(const RecursiveLockGuard&) = delete;

 private:
  mrl_recursive_lock& lock_;
};

}  // namespace kernel
