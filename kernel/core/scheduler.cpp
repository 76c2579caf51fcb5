// The runnable lists, the choice of the next thread, idling, and time slicing.
#include "kernel/core/scheduler.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <utility>

#include "kernel/abort.h"
#include "kernel/core/run_lists.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/timebase.h"

constinit bool _mrl_preemption_disabled = false;

namespace kernel::scheduler {

constinit ThreadList waiting_list;

namespace {

class RunnableLists {
 public:
  void Append(_mrl_thread& thread, unsigned priority) {
    lists_[priority].PushBack(thread);
    occupied_ |= BitOf(priority);
    ++count_;
  }

  void Remove(_mrl_thread& thread, unsigned priority) {
    lists_[priority].Remove(thread);
    if (lists_[priority].empty()) occupied_ &= ~BitOf(priority);
    --count_;
  }

  void MoveToTail(_mrl_thread& thread) {
    ThreadList& list = lists_[thread.effective_priority];
    list.Remove(thread);
    list.PushBack(thread);
  }

  /// Null when nothing is runnable.
  _mrl_thread* Best() const {
    return occupied_ ? lists_[std::bit_width(occupied_) - 1].front() : nullptr;
  }

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (uint64_t left = occupied_; left; left &= left - 1) {
      for (_mrl_thread& thread : lists_[std::countr_zero(left)]) visit(thread);
    }
  }

  size_t count() const { return count_; }

 private:
  static constexpr uint64_t BitOf(unsigned priority) { return uint64_t{1} << priority; }

  std::array<ThreadList, kPriorityLevels> lists_{};
  uint64_t occupied_ = 0;  ///< One bit for each list that is not empty.
  size_t count_ = 0;
};

constinit RunnableLists runnable;
constinit bool reschedule_requested = false;
constinit bool reschedule_deferred = false;

bool IsRunnable(const _mrl_thread& thread) { return thread.state == MRL_THRSTATE_RUNNABLE; }

/// A runnable thread shares its priority's list with another.
bool HasEqual(const _mrl_thread& thread) {
  return ThreadList::Next(thread) != nullptr || ThreadList::Previous(thread) != nullptr;
}

/// The running round-robin thread's share of the processor among its equals. Its slices follow
/// one another from the moment it starts to run, but a thread without equals has nothing to share:
/// the timer runs only while it has some, and a thread that becomes its equal arms it for the end
/// of the slice under way (see `_mrl_runnable_append`).
class TimeSlice {
 public:
  void set_quantum(base::Ticks quantum) { quantum_ = quantum; }

  /// `thread` starts to run, or to idle if it is not runnable.
  void Begin(const _mrl_thread& thread) {
    if (quantum_ == base::Ticks()) return;
    if (IsRunnable(thread) && thread.mode == MRL_THRMODE_ROUND_ROBIN) {
      start_ = armv8_timebase.Now();
      if (HasEqual(thread)) return Arm(start_ + quantum_);
    }
    Disarm();
  }

  /// `thread`, the running one, has gained an equal.
  void EqualArrived(const _mrl_thread& thread) {
    if (armed_ || quantum_ == base::Ticks() || thread.mode != MRL_THRMODE_ROUND_ROBIN) return;
    const base::Ticks now = armv8_timebase.Now();
    const uint64_t slices = (now - start_).count() / quantum_.count() + 1;
    Arm(start_ + base::Ticks(slices * quantum_.count()));
  }

 private:
  static void Expire(void*);

  void Arm(base::Ticks deadline) {
    armed_ = true;
    MRL_timer_call_at_ticks(&call_, deadline);
  }

  void Disarm() {
    if (!std::exchange(armed_, false)) return;
    MRL_timer_cancel(&call_);
  }

  _mrl_timer_call call_{.callback = Expire};
  base::Ticks quantum_;
  base::Ticks start_;  ///< Of the running thread's first slice.
  bool armed_ = false;
};

constinit TimeSlice time_slice;

void TimeSlice::Expire(void*) {
  time_slice.armed_ = false;
  _mrl_thread& current = *__mrl_current_thread;
  const bool has_successor = IsRunnable(current) && ThreadList::Next(current);
  if (has_successor && !_mrl_preemption_disabled) {
    runnable.MoveToTail(current);
    _mrl_thread_reschedule();
  } else {
    time_slice.Begin(current);
  }
}

/// A thread cannot be switched away from with interrupts masked, nor block while it has paused
/// the scheduler.
void AbortIfRescheduleWouldHang(bool interrupts_masked) {
  const bool paused = _mrl_preemption_disabled;
  const bool blocked = !IsRunnable(*__mrl_current_thread);
  if (paused ? blocked : interrupts_masked) [[unlikely]] {
    MRL_abort("ThIntr:%u,%u,%u,%u", __mrl_current_thread->index, interrupts_masked, paused,
              blocked);
  }
}

/// There is no idle thread: the last thread to block waits for interrupts in its own context. The
/// interrupt that wakes another thread switches away from here.
void IdleUntilRunnable(const _mrl_thread& self) {
  time_slice.Begin(self);
  do {
    _mrl_tracekit_transition(MRL_TRACE_IDLE, true, false);
    _mrl_arch_wait_for_interrupt();
    arch::TakePendingInterrupts();
  } while (!IsRunnable(self));
  _mrl_tracekit_transition(MRL_TRACE_THREAD, true, true);
  time_slice.Begin(self);
}

}  // namespace

void Reschedule(const InterruptsMasked& mask) {
  if (!ThreadsRunning()) return;
  const bool in_thread = MRL_arch_in_thread_context();
  if (in_thread) AbortIfRescheduleWouldHang(!mask.were_enabled());

  reschedule_deferred = _mrl_preemption_disabled;
  if (reschedule_deferred) return;
  reschedule_requested = true;
  if (!in_thread) return;

  const _mrl_thread& self = *__mrl_current_thread;
  arch::SupervisorCall();
  if (!IsRunnable(self)) IdleUntilRunnable(self);
}

void Preempt(const InterruptsMasked& mask) {
  if (mask.were_enabled() || _mrl_preemption_disabled || !MRL_arch_in_thread_context()) {
    return Reschedule(mask);
  }
  // An expired timer call is an interrupt that waits for the unmasking, and its end switches.
  static constinit _mrl_timer_call interrupt_at_unmask;
  reschedule_requested = true;
  MRL_timer_call_after_ticks(&interrupt_at_unmask, base::Ticks());
}

void MakeWaiting(_mrl_thread& thread, mrl_thread_state state, const void* wait_object) {
  runnable.Remove(thread, thread.effective_priority);
  thread.state = state;
  thread.wait_object = wait_object;
  if (state == MRL_THRSTATE_PARKED || state == MRL_THRSTATE_LOCK_WAIT)
    waiting_list.PushBack(thread);
}

bool MakeRunnable(_mrl_thread& thread) {
  if (thread.state == MRL_THRSTATE_PARKED || thread.state == MRL_THRSTATE_LOCK_WAIT) {
    waiting_list.Remove(thread);
  }
  thread.wait_object = nullptr;
  _mrl_runnable_append(&thread, thread.effective_priority);
  return _mrl_thread_should_preempt(&thread);
}

bool UpdatePriority(_mrl_thread& thread) {
  const unsigned before = thread.effective_priority;
  const unsigned after = _mrl_thread_effective_priority(&thread);
  if (after == before) return false;
  if (IsRunnable(thread)) {
    _mrl_runnable_remove(&thread, before);
    _mrl_runnable_append(&thread, after);
  } else if (thread.state == MRL_THRSTATE_BLOCKED) {
    _mrl_semaphore_requeue(&thread);
  }
  return true;
}

bool ForgetWaitObject(const void* object) {
  bool found = false;
  runnable.ForEach([&](_mrl_thread& thread) {
    if (thread.wait_object != object) return;
    thread.wait_object = nullptr;
    found = true;
  });
  return found;
}

void ModeChanged(const _mrl_thread& thread) {
  if (&thread == __mrl_current_thread) time_slice.Begin(thread);
}

}  // namespace kernel::scheduler

namespace scheduler = kernel::scheduler;

bool kernel::arch::RescheduleRequested() { return scheduler::reschedule_requested; }

kernel::arch::Context* kernel::arch::SelectContext() {
  if (!std::exchange(scheduler::reschedule_requested, false)) return nullptr;
  _mrl_thread* const best = scheduler::runnable.Best();
  if (!best || best == __mrl_current_thread) return nullptr;
  __mrl_current_thread = best;
  scheduler::time_slice.Begin(*best);
  return best->context;
}

size_t kernel::RunnableThreadCount() { return scheduler::runnable.count(); }

void _mrl_runnable_append(_mrl_thread* thread, unsigned priority) {
  scheduler::runnable.Append(*thread, priority);
  if (!kernel::ThreadsRunning()) return;
  const _mrl_thread& current = *__mrl_current_thread;
  if (scheduler::IsRunnable(current) && current.effective_priority == priority &&
      scheduler::HasEqual(current)) {
    scheduler::time_slice.EqualArrived(current);
  }
}

void _mrl_runnable_remove(_mrl_thread* thread, unsigned priority) {
  scheduler::runnable.Remove(*thread, priority);
}

bool _mrl_thread_should_preempt(_mrl_thread* thread) {
  thread->state = MRL_THRSTATE_RUNNABLE;
  if (!kernel::ThreadsRunning()) return false;
  const _mrl_thread& current = *__mrl_current_thread;
  return !scheduler::IsRunnable(current) || current.effective_priority < thread->effective_priority;
}

unsigned _mrl_thread_effective_priority(_mrl_thread* thread) {
  uint8_t priority = thread->base_priority;
  for (const _mrl_thread& waiter : scheduler::waiting_list) {
    if (waiter.state != MRL_THRSTATE_LOCK_WAIT) continue;
    if (MRL_lock_owner(static_cast<const mrl_lock*>(waiter.wait_object)) != thread) continue;
    priority = std::max(priority, waiter.effective_priority);
  }
  return thread->effective_priority = priority;
}

void _mrl_thread_reschedule() {
  const kernel::InterruptsMasked mask;
  scheduler::Reschedule(mask);
}

void MRL_thread_yield() {
  if (!kernel::ThreadsRunning()) return;
  const kernel::InterruptsMasked mask;
  scheduler::runnable.MoveToTail(*__mrl_current_thread);
  scheduler::Reschedule(mask);
}

bool MRL_scheduler_pause() { return std::exchange(_mrl_preemption_disabled, true); }

void _mrl_scheduler_resume(bool was_paused) {
  if (was_paused) return;
  _mrl_preemption_disabled = false;
  // An interrupt on this core from here on preempts at once, and one before it deferred its
  // reschedule: only then is there anything to do, with the mask, and looked at again under it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!scheduler::reschedule_deferred) return;
  const kernel::InterruptsMasked mask;
  if (scheduler::reschedule_deferred) scheduler::Preempt(mask);
}

void _mrl_scheduler_init_quantum(uint32_t flags, base::Micros quantum,
                                 std::span<const mrl_static_thread> threads) {
  _mrl_scheduler_init_quantum_ticks(flags, armv8_timebase.ToTicks(quantum), threads);
}

void _mrl_scheduler_init_quantum_ticks(uint32_t flags, base::Ticks quantum,
                                       std::span<const mrl_static_thread> threads) {
  scheduler::time_slice.set_quantum({});
  if (!(flags & MRL_SCHEDULER_SKIP_STATIC_THREADS)) {
    for (const mrl_static_thread& row : threads) {
      MRL_thread_create(row.name, row.entry, row.argument, row.stack, row.stack_size, row.priority);
    }
  }
  const kernel::InterruptsMasked mask;
  scheduler::time_slice.set_quantum(quantum);
  if (kernel::ThreadsRunning()) scheduler::time_slice.Begin(*__mrl_current_thread);
}
