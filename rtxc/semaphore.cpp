// Two-state semaphores. A semaphore with a waiter is never signalled: the signal goes straight to
// the most urgent waiter.
#include <algorithm>

#include "rtxc/kernel.h"

namespace rtxc {
namespace {

/// Every task that waits for semaphores, in the order of arrival.
constinit Task::List waiters;
constinit size_t deferred_count = 0;

Semaphore& SemaphoreOf(SEMA semaphore) { return Lookup(_semat, _nsemas, semaphore); }

bool Contains(const SEMA* list, SEMA semaphore) {
  while (*list != 0 && *list != semaphore) ++list;
  return *list != 0;
}

Task* FirstWaiter(SEMA number) {
  const Semaphore& semaphore = SemaphoreOf(number);
  if (semaphore.waiter_count == 0) return nullptr;
  if (semaphore.waiter_count == 1) return &_rtxtcb[semaphore.waiter_sum];

  Task* first = nullptr;
  for (Task& task : waiters) {
    const bool precedes = !first || task.priority < first->priority;
    if (precedes && Contains(task.semaphores, number)) first = &task;
  }
  return first;
}

/// Consumes the first signal of the list; 0 when there is none.
SEMA TakeFirst(const SEMA* list) {
  for (; *list != 0; ++list) {
    Semaphore& semaphore = SemaphoreOf(*list);
    if (!semaphore.signalled) continue;
    semaphore.signalled = false;
    return *list;
  }
  return 0;
}

KSRC WaitForOne(SEMA semaphore, TICKS ticks) {
  const SEMA list[] = {semaphore, 0};
  Call([&] { WaitForAny(list, ticks); });
  return current->result;
}

}  // namespace

void Signal(SEMA semaphore) {
  Task* const waiter = FirstWaiter(semaphore);
  if (!waiter) {
    SemaphoreOf(semaphore).signalled = true;
    return;
  }
  waiter->signalled_by = semaphore;
  Wake(*waiter, RC_GOOD);
}

void Hold(SEMA semaphore, bool signalled) {
  if (semaphore == 0) return;
  if (signalled) return Signal(semaphore);
  SemaphoreOf(semaphore).signalled = false;
}

void WaitForAny(const SEMA* list, TICKS ticks) {
  Task& task = *current;
  task.signalled_by = TakeFirst(list);
  task.result = task.signalled_by != 0 ? RC_GOOD : RC_TIMEOUT;
  if (task.signalled_by != 0 || ticks == kNoWait) return;

  Block(task, kWaitsForSemaphore, nullptr, ticks);
  task.semaphores = list;
  waiters.PushBack(task);
  for (; *list != 0; ++list) {
    _semat[*list].waiter_sum += task.number;
    ++_semat[*list].waiter_count;
  }
}

void ForgetSemaphoreWait(Task& task) {
  waiters.Remove(task);
  for (const SEMA* list = task.semaphores; *list != 0; ++list) {
    _semat[*list].waiter_sum -= task.number;
    --_semat[*list].waiter_count;
  }
  task.semaphores = nullptr;
}

void DeliverDeferredSignals() {
  for (const SEMA semaphore : std::span(_siglist, deferred_count)) {
    SemaphoreOf(semaphore).deferred = false;
    Signal(semaphore);
  }
  deferred_count = 0;
}

}  // namespace rtxc

using rtxc::Call;

void KS_signal(SEMA semaphore) {
  Call([&] { rtxc::Signal(semaphore); });
}

void KS_ISRsignal(SEMA number) {
  rtxc::Semaphore& semaphore = rtxc::SemaphoreOf(number);
  if (semaphore.deferred) return;
  if (_isrcnt == 0 || rtxc::deferred_count == _siglistsize) return KS_signal(number);
  semaphore.deferred = true;
  _siglist[rtxc::deferred_count++] = number;
}

KSRC KS_wait(SEMA semaphore) { return rtxc::WaitForOne(semaphore, rtxc::kForever); }

KSRC KS_waitt(SEMA semaphore, TICKS ticks) {
  return rtxc::WaitForOne(semaphore, std::max(ticks, rtxc::kNoWait));
}

SEMA KS_waitm(const SEMA* list) {
  Call([&] { rtxc::WaitForAny(list, rtxc::kForever); });
  return rtxc::current->signalled_by;
}

void KS_pend(SEMA semaphore) { rtxc::SemaphoreOf(semaphore).signalled = false; }

void KS_pendm(const SEMA* list) {
  hal::InterruptGuard masked;
  for (; *list != 0; ++list) KS_pend(*list);
}

TASK KS_inqsema(SEMA semaphore) {
  hal::InterruptGuard masked;
  if (rtxc::SemaphoreOf(semaphore).signalled) return SEMA_SIGNALLED;
  // The start-up context has no number that could be told from SEMA_SIGNALLED.
  const rtxc::Task* const waiter = rtxc::FirstWaiter(semaphore);
  return waiter && waiter->number != 0 ? waiter->number : SEMA_PENDING;
}
