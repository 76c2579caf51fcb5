// What the blocking objects need of the scheduler. Private to kernel/core.
//
// A runnable thread is on the list of its effective priority, also while it runs. Parked threads
// and those that wait for a lock are on the one waiting list, in order of arrival. A thread that
// waits for semaphores is known only to them. Everything here needs interrupts masked.
#pragma once

#include "kernel/core/thread_record.h"
#include "kernel/interrupts.h"

void _mrl_runnable_append(_mrl_thread* thread, unsigned priority);
void _mrl_runnable_remove(_mrl_thread* thread, unsigned priority);

/// Marks the thread runnable and tells whether it outranks the current one.
bool _mrl_thread_should_preempt(_mrl_thread* thread);

/// Recomputes and stores the maximum of the thread's base priority and those of the threads that
/// wait for its locks. One level deep: the raise is not passed on to an owner that it waits for.
unsigned _mrl_thread_effective_priority(_mrl_thread* thread);

/// Re-sorts a thread among the waiters of its semaphores after its priority has changed.
void _mrl_semaphore_requeue(_mrl_thread* thread);

namespace kernel::scheduler {

extern ThreadList waiting_list;

/// Takes a runnable thread off its list, into `state`.
void MakeWaiting(_mrl_thread& thread, mrl_thread_state state, const void* wait_object);

/// Ends a thread's wait or suspension. True when it should preempt the current thread.
[[nodiscard]] bool MakeRunnable(_mrl_thread& thread);

/// Recomputes the effective priority and, if that changed it, moves the thread in the list that
/// it is sorted into. True when it changed.
bool UpdatePriority(_mrl_thread& thread);

/// Clears `object` from every runnable thread that was about to park on it. True if there was one.
bool ForgetWaitObject(const void* object);

/// `_mrl_thread_reschedule` for a caller that has masked interrupts itself, with `mask`.
void Reschedule(const InterruptsMasked& mask);

/// Gives way to a thread just woken. A waker that had interrupts masked already is switched out
/// when it unmasks them.
void Preempt(const InterruptsMasked& mask);

/// `thread` was given a new scheduling mode.
void ModeChanged(const _mrl_thread& thread);

}  // namespace kernel::scheduler
