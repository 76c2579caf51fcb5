// The lock word changes by compare-and-swap while nobody waits, and with interrupts masked
// otherwise.
#include "kernel/core/lock.h"

#include <utility>

#include "kernel/abort.h"
#include "kernel/core/run_lists.h"

namespace {

namespace scheduler = kernel::scheduler;

uintptr_t WordOf(const _mrl_thread* owner) { return reinterpret_cast<uintptr_t>(owner); }
uintptr_t OwnerIn(uintptr_t word) { return word & ~mrl_lock::kFlags; }

[[gnu::noinline]] MRL_status WaitForLock(mrl_lock& lock) {
  _mrl_thread& self = *__mrl_current_thread;
  const kernel::InterruptsMasked mask;
  for (;;) {
    if (MRL_lock_try(&lock) != MRL_ST_NOT_OWNER) return MRL_ST_OK;  // Free, or handed over.

    lock.word.fetch_or(mrl_lock::kWaiters, std::memory_order_relaxed);
    scheduler::MakeWaiting(self, MRL_THRSTATE_LOCK_WAIT, &lock);
    _mrl_thread* const owner = MRL_lock_owner(&lock);
    if (WordOf(owner) != kernel::kBootThreadMarker) scheduler::UpdatePriority(*owner);
    scheduler::Reschedule(mask);
    if (std::exchange(self.wait_interrupted, false)) return MRL_ST_WAIT_INTERRUPTED;
  }
}

struct Waiters {
  _mrl_thread* best = nullptr;  ///< The highest priority; the earliest among equals.
  size_t count = 0;
};

Waiters FindWaiters(const mrl_lock& lock) {
  Waiters waiters;
  for (_mrl_thread& thread : scheduler::waiting_list) {
    if (thread.wait_object != &lock) continue;
    ++waiters.count;
    if (!waiters.best || thread.effective_priority > waiters.best->effective_priority) {
      waiters.best = &thread;
    }
  }
  return waiters;
}

/// The best waiter owns the lock before it runs, so no third thread can slip in between.
[[gnu::noinline]] MRL_status ReleaseToWaiter(mrl_lock& lock) {
  const kernel::InterruptsMasked mask;
  if (MRL_lock_owner(&lock) != __mrl_current_thread) return MRL_ST_NOT_OWNER;

  const Waiters waiters = FindWaiters(lock);
  uintptr_t word = lock.word.load(std::memory_order_relaxed) & mrl_lock::kNoHandOff;
  if (!(word & mrl_lock::kNoHandOff)) word |= WordOf(waiters.best);
  if (waiters.count > 1) word |= mrl_lock::kWaiters;
  lock.word.store(word, std::memory_order_release);
  if (!waiters.best) return MRL_ST_OK;

  _mrl_thread& self = *__mrl_current_thread;
  const bool outranked = scheduler::MakeRunnable(*waiters.best);
  const bool had_inherited = self.effective_priority > self.base_priority;
  const bool dropped = had_inherited && scheduler::UpdatePriority(self);
  if (outranked || dropped) scheduler::Reschedule(mask);
  return MRL_ST_OK;
}

}  // namespace

MRL_status MRL_lock_init(mrl_lock* lock) {
  lock->word.store(0, std::memory_order_relaxed);
  return MRL_ST_OK;
}

_mrl_thread* MRL_lock_owner(const mrl_lock* lock) {
  return reinterpret_cast<_mrl_thread*>(OwnerIn(lock->word.load(std::memory_order_relaxed)));
}

MRL_status MRL_lock_try(mrl_lock* lock) {
  const uintptr_t self = WordOf(__mrl_current_thread);
  uintptr_t word = lock->word.load(std::memory_order_relaxed);
  while (OwnerIn(word) == 0) {
    if (lock->word.compare_exchange_weak(word, word | self, std::memory_order_acquire)) {
      return MRL_ST_OK;
    }
  }
  return OwnerIn(word) == self ? MRL_ST_ALREADY_OWNED : MRL_ST_NOT_OWNER;
}

MRL_status MRL_lock_lock(mrl_lock* lock) {
  if (!MRL_arch_in_thread_context()) [[unlikely]] {
    MRL_abort("ThLock:%p", static_cast<void*>(lock));
  }
  const MRL_status status = MRL_lock_try(lock);
  return status == MRL_ST_NOT_OWNER ? WaitForLock(*lock) : status;
}

MRL_status MRL_lock_unlock(mrl_lock* lock) {
  const uintptr_t unowned = lock->word.load(std::memory_order_relaxed) & mrl_lock::kNoHandOff;
  uintptr_t uncontended = WordOf(__mrl_current_thread) | unowned;
  if (lock->word.compare_exchange_strong(uncontended, unowned, std::memory_order_release)) {
    return MRL_ST_OK;
  }
  return ReleaseToWaiter(*lock);
}

int _mrl_recursive_lock(mrl_recursive_lock* lock) {
  if (MRL_ST_IS_ERROR(MRL_lock_lock(&lock->lock))) return kernel::kThreadError;
  ++lock->count;
  return 0;
}

void _mrl_recursive_unlock(mrl_recursive_lock* lock) {
  if (MRL_lock_owner(&lock->lock) != __mrl_current_thread) return;
  if (--lock->count == 0) MRL_lock_unlock(&lock->lock);
}

void _mrl_once(mrl_once* guard, void (*function)()) {
  if (guard->done.load(std::memory_order_acquire)) return;
  if (_mrl_recursive_lock(&guard->lock) != 0) return;
  if (!guard->done.load(std::memory_order_relaxed)) {
    function();
    guard->done.store(true, std::memory_order_release);
  }
  _mrl_recursive_unlock(&guard->lock);
}
