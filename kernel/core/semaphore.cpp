// A semaphore's word is empty, signalled, the one thread that waits for it alone, or the head of a
// list of nubs in order of priority. A thread has one nub on each semaphore of its wait, chained in
// the order of its list. Words with waiters, nubs and the pool change only with interrupts masked.
#include "kernel/core/semaphore.h"

#include <span>

#include "kernel/abort.h"
#include "kernel/core/heap.h"
#include "kernel/core/run_lists.h"
#include "kernel/core/slot_table.h"
#include "kernel/core/timer_call.h"

namespace {

namespace scheduler = kernel::scheduler;
using kernel::InterruptsMasked;
using Semaphores = std::span<mrl_semaphore* const>;

constexpr uintptr_t MRL_SEMAPHORE_STATE_EMPTY = 0;
constexpr uintptr_t MRL_SEMAPHORE_STATE_SIGNALLED = 1;
constexpr uintptr_t MRL_SEMAPHORE_WAITER_TYPE_THREAD = 0;
constexpr uintptr_t MRL_SEMAPHORE_WAITER_TYPE_NUB = 2;

constexpr uintptr_t _mrl_semaphore_value_get_state(uintptr_t value) {
  return value & MRL_SEMAPHORE_STATE_SIGNALLED;
}
constexpr uintptr_t _mrl_semaphore_value_get_waiter_type(uintptr_t value) {
  return value & MRL_SEMAPHORE_WAITER_TYPE_NUB;
}
void* _mrl_semaphore_value_get_waiter(uintptr_t value) {
  return reinterpret_cast<void*>(value &
                                 ~(MRL_SEMAPHORE_STATE_SIGNALLED | MRL_SEMAPHORE_WAITER_TYPE_NUB));
}

/// A waiter nub: one thread's place among the waiters of one semaphore.
struct _mrl_semaphore {
  _mrl_thread* thread;
  _mrl_semaphore* chain_next;  ///< The same thread's nub on the next semaphore of its wait.
  _mrl_semaphore* next;
  _mrl_semaphore* previous;
};
using Nub = _mrl_semaphore;
static_assert(sizeof(Nub) == 32);

/// The wait object of a blocked thread, on its stack.
struct Wait {
  Semaphores semaphores;
  Nub* chain = nullptr;              ///< Null while the thread is recorded in the word itself.
  mrl_semaphore* granted = nullptr;  ///< Stays null if the wait is cancelled.
};

Wait& WaitOf(const _mrl_thread& thread) {
  return *static_cast<Wait*>(const_cast<void*>(thread.wait_object));
}

uintptr_t Value(const mrl_semaphore& semaphore) {
  return semaphore.word.load(std::memory_order_acquire);
}
void SetValue(mrl_semaphore& semaphore, uintptr_t value) {
  semaphore.word.store(value, std::memory_order_release);
}

/// The thread that is recorded in the word itself, or null.
_mrl_thread* DirectWaiter(const mrl_semaphore& semaphore) {
  const uintptr_t value = Value(semaphore);
  if (_mrl_semaphore_value_get_waiter_type(value) != MRL_SEMAPHORE_WAITER_TYPE_THREAD)
    return nullptr;
  return static_cast<_mrl_thread*>(_mrl_semaphore_value_get_waiter(value));
}

/// For a semaphore without a direct waiter.
Nub* HeadNub(const mrl_semaphore& semaphore) {
  return static_cast<Nub*>(_mrl_semaphore_value_get_waiter(Value(semaphore)));
}

void SetHeadNub(mrl_semaphore& semaphore, Nub* head) {
  SetValue(semaphore, head ? reinterpret_cast<uintptr_t>(head) | MRL_SEMAPHORE_WAITER_TYPE_NUB
                           : MRL_SEMAPHORE_STATE_EMPTY);
}

constinit Nub* _mrl_semaphore_free_nubs = nullptr;
constinit size_t num_free_nubs = 0;

void ReturnNub(Nub& nub) {
  nub.next = _mrl_semaphore_free_nubs;
  _mrl_semaphore_free_nubs = &nub;
  ++num_free_nubs;
}

/// The pool must have been stocked.
Nub& _mrl_wait_nub_take(_mrl_thread& thread) {
  Nub& nub = *_mrl_semaphore_free_nubs;
  _mrl_semaphore_free_nubs = nub.next;
  --num_free_nubs;
  return nub = {.thread = &thread};
}

/// Lifts `mask` while it allocates. Nubs never go back to the heap.
bool StockNubs(size_t wanted, const InterruptsMasked& mask) {
  constexpr size_t kNubsPerBlock = 8;
  while (num_free_nubs < wanted) {
    MRL_restore_interrupts(mask.were_enabled());
    auto* const block = static_cast<Nub*>(malloc(kNubsPerBlock * sizeof(Nub)));
    (void)MRL_disable_interrupts();
    if (!block) return false;
    for (Nub& nub : std::span(block, kNubsPerBlock)) ReturnNub(nub);
  }
  return true;
}

void _mrl_wait_nub_enqueue(mrl_semaphore& semaphore, Nub& nub) {
  nub.previous = nullptr;
  nub.next = HeadNub(semaphore);
  while (nub.next && nub.next->thread->effective_priority >= nub.thread->effective_priority) {
    nub.previous = nub.next;
    nub.next = nub.next->next;
  }
  if (nub.next) nub.next->previous = &nub;
  if (nub.previous) {
    nub.previous->next = &nub;
  } else {
    SetHeadNub(semaphore, &nub);
  }
}

void UnlinkNub(mrl_semaphore& semaphore, Nub& nub) {
  if (nub.next) nub.next->previous = nub.previous;
  if (nub.previous) {
    nub.previous->next = nub.next;
  } else {
    SetHeadNub(semaphore, nub.next);
  }
}

template <typename Visit>
void ForEachNub(const Wait& wait, Visit visit) {
  auto semaphore = wait.semaphores.begin();
  for (Nub* nub = wait.chain; nub; nub = nub->chain_next) visit(**semaphore++, *nub);
}

/// Makes room for a second waiter by giving the one in the word a nub.
void ConvertDirectWaiter(mrl_semaphore& semaphore) {
  _mrl_thread* const waiter = DirectWaiter(semaphore);
  if (!waiter) return;
  Nub& nub = _mrl_wait_nub_take(*waiter);
  SetHeadNub(semaphore, &nub);
  WaitOf(*waiter).chain = &nub;
}

void JoinWaiters(Wait& wait) {
  Nub** chain_end = &wait.chain;
  for (mrl_semaphore* semaphore : wait.semaphores) {
    ConvertDirectWaiter(*semaphore);
    Nub& nub = _mrl_wait_nub_take(*__mrl_current_thread);
    _mrl_wait_nub_enqueue(*semaphore, nub);
    *chain_end = &nub;
    chain_end = &nub.chain_next;
  }
}

MRL_status _mrl_thread_block(Wait& wait, const InterruptsMasked& mask) {
  scheduler::MakeWaiting(*__mrl_current_thread, MRL_THRSTATE_BLOCKED, &wait);
  scheduler::Reschedule(mask);
  return wait.granted ? MRL_ST_OK : MRL_ST_WAIT_INTERRUPTED;
}

bool IsLoneWait(const Wait& wait) {
  return wait.semaphores.size() == 1 &&
         !_mrl_semaphore_value_get_waiter(Value(*wait.semaphores[0]));
}

[[gnu::noinline]] MRL_status _mrl_semaphore_wait_list(Wait& wait) {
  const InterruptsMasked mask;
  // One nub for the caller on each semaphore, and one for a direct waiter found there.
  if (!IsLoneWait(wait) && !StockNubs(2 * wait.semaphores.size(), mask)) return MRL_ST_NO_MEMORY;

  for (mrl_semaphore* semaphore : wait.semaphores) {
    if (_mrl_semaphore_value_get_state(Value(*semaphore)) != MRL_SEMAPHORE_STATE_SIGNALLED)
      continue;
    SetValue(*semaphore, MRL_SEMAPHORE_STATE_EMPTY);
    wait.granted = semaphore;
    return MRL_ST_OK;
  }

  // Only a thread can block: in a handler this would put the interrupted one to sleep.
  if (!kernel::ThreadsRunning() || !MRL_arch_in_thread_context()) return MRL_ST_NOT_INITIALIZED;
  if (IsLoneWait(wait)) {
    SetValue(*wait.semaphores[0], reinterpret_cast<uintptr_t>(__mrl_current_thread));
  } else {
    JoinWaiters(wait);
  }
  return _mrl_thread_block(wait, mask);
}

[[gnu::noinline]] MRL_status WaitForOne(mrl_semaphore* semaphore) {
  Wait wait{.semaphores = {&semaphore, 1}};
  return _mrl_semaphore_wait_list(wait);
}

/// Takes the best waiter off every semaphore of its wait.
_mrl_thread& DetachBestWaiter(mrl_semaphore& semaphore) {
  if (_mrl_thread* const waiter = DirectWaiter(semaphore)) {
    SetValue(semaphore, MRL_SEMAPHORE_STATE_EMPTY);
    return *waiter;
  }
  _mrl_thread& waiter = *HeadNub(semaphore)->thread;
  ForEachNub(WaitOf(waiter), [](mrl_semaphore& waited_for, Nub& nub) {
    UnlinkNub(waited_for, nub);
    ReturnNub(nub);
  });
  return waiter;
}

[[gnu::noinline]] MRL_status GrantToWaiter(mrl_semaphore& semaphore) {
  const InterruptsMasked mask;
  if (!_mrl_semaphore_value_get_waiter(Value(semaphore))) {  // An interrupt was quicker.
    SetValue(semaphore, MRL_SEMAPHORE_STATE_SIGNALLED);
    return MRL_ST_NOTHING_WOKEN;
  }
  _mrl_thread& waiter = DetachBestWaiter(semaphore);
  WaitOf(waiter).granted = &semaphore;
  if (scheduler::MakeRunnable(waiter)) scheduler::Preempt(mask);
  return MRL_ST_OK;
}

constinit kernel::SlotTable<mrl_semaphore> registry;
constinit mrl_lock registry_lock;

}  // namespace

void _mrl_semaphore_requeue(_mrl_thread* thread) {
  ForEachNub(WaitOf(*thread), [](mrl_semaphore& semaphore, Nub& nub) {
    UnlinkNub(semaphore, nub);
    _mrl_wait_nub_enqueue(semaphore, nub);
  });
}

MRL_status MRL_semaphore_init(mrl_semaphore* semaphore) {
  const kernel::LockGuard guard(registry_lock);
  if (!registry.Insert(semaphore)) return MRL_ST_NO_MEMORY;
  SetValue(*semaphore, MRL_SEMAPHORE_STATE_EMPTY);
  return MRL_ST_OK;
}

MRL_status MRL_semaphore_uninit(mrl_semaphore* semaphore) {
  const kernel::LockGuard guard(registry_lock);
  SetValue(*semaphore, MRL_SEMAPHORE_STATE_EMPTY);
  if (const auto slot = registry.Find(semaphore)) registry.Erase(*slot);
  return MRL_ST_OK;
}

MRL_status MRL_semaphore_preallocate(size_t count, size_t nubs_per_semaphore) {
  if (const kernel::LockGuard guard(registry_lock); !registry.Reserve(count))
    return MRL_ST_NO_MEMORY;
  const InterruptsMasked mask;
  return StockNubs(count * nubs_per_semaphore, mask) ? MRL_ST_OK : MRL_ST_NO_MEMORY;
}

MRL_status MRL_semaphore_signal(mrl_semaphore* semaphore) {
  uintptr_t value = MRL_SEMAPHORE_STATE_EMPTY;
  semaphore->word.compare_exchange_strong(value, MRL_SEMAPHORE_STATE_SIGNALLED,
                                          std::memory_order_acq_rel);
  return _mrl_semaphore_value_get_waiter(value) ? GrantToWaiter(*semaphore) : MRL_ST_NOTHING_WOKEN;
}

void _mrl_semaphore_signal_callback(void* semaphore) {
  MRL_semaphore_signal(static_cast<mrl_semaphore*>(semaphore));
}

MRL_status MRL_semaphore_try(mrl_semaphore* semaphore) {
  uintptr_t value = MRL_SEMAPHORE_STATE_SIGNALLED;
  const bool taken = semaphore->word.compare_exchange_strong(value, MRL_SEMAPHORE_STATE_EMPTY,
                                                             std::memory_order_acq_rel);
  return taken ? MRL_ST_OK : MRL_ST_NOT_OWNER;
}

MRL_status MRL_semaphore_wait(mrl_semaphore* semaphore) {
  return MRL_semaphore_try(semaphore) == MRL_ST_OK ? MRL_ST_OK : WaitForOne(semaphore);
}

MRL_status MRL_semaphore_wait_timeout(mrl_semaphore* semaphore, base::Micros timeout) {
  if (static_cast<int64_t>(timeout.count()) < 0) return MRL_ST_BAD_ARGUMENT;
  if (MRL_semaphore_try(semaphore) == MRL_ST_OK) return MRL_ST_OK;
  if (timeout == base::Micros()) return MRL_ST_TIMED_OUT;

  mrl_semaphore expired;
  _mrl_timer_call timer{.callback = _mrl_semaphore_signal_callback, .argument = &expired};
  mrl_semaphore* const either[] = {semaphore, &expired};
  Wait wait{.semaphores = either};
  MRL_timer_call_after(&timer, timeout);
  const MRL_status status = _mrl_semaphore_wait_list(wait);
  MRL_timer_cancel(&timer);
  return wait.granted == &expired ? MRL_ST_TIMED_OUT : status;
}

MRL_status MRL_semaphore_wait_multiple(mrl_semaphore** granted, mrl_semaphore* const* list) {
  size_t count = 0;
  while (list[count]) ++count;
  if (count == 0) return MRL_ST_BAD_ARGUMENT;

  Wait wait{.semaphores = {list, count}};
  const MRL_status status = _mrl_semaphore_wait_list(wait);
  if (granted) *granted = wait.granted;
  return status;
}

MRL_status MRL_semaphore_status(const mrl_semaphore* semaphore) {
  const uintptr_t value = Value(*semaphore);
  if (_mrl_semaphore_value_get_waiter(value)) return MRL_ST_HAS_WAITER;
  return value == MRL_SEMAPHORE_STATE_SIGNALLED ? MRL_ST_SIGNALLED : MRL_ST_NOTHING_WOKEN;
}
