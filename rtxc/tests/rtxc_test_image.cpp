// The kernel's directives, tried from "MAIN" (priority 64) with helper tasks around it. Each task
// notes a letter when it gets somewhere, so a case can compare the order of events with a text.
#include <array>
#include <cstring>

#include "rtxc/rtxc.h"
#include "vrn/bsp/startup.h"
#include "vrn/os/owned.h"
#include "vrn/os/platform.h"
#include "vrn/os/tests/self_test.h"

namespace {

using os::OwnedMutex;
using os::OwnedSemaphore;
using self_test::Happened;
using self_test::Note;

constexpr PRIORITY kUrgent = 45, kMain = 64, kRelaxed = 120;

/// Lets every other ready task run.
void Settle() { KS_delay(SELFTASK, 2); }

/// Runs `body` on a task of its own, which the end of the scope terminates wherever it is.
template <typename Body>
class Helper {
 public:
  Helper(PRIORITY priority, Body body) : body_(body) {
    task_ = CTaskPool::instance->Spawn("helper", priority, 1024, Enter, this);
  }
  ~Helper() { Kill(); }

  TASK task() const { return task_; }
  void Kill() { CTaskPool::instance->Terminate(task_); }

 private:
  static void Enter() {
    static_cast<Helper*>(KS_inqtask_arg(SELFTASK))->body_();
    KS_suspend(SELFTASK);
  }

  Body body_;
  TASK task_ = 0;
};

/// Whole milliseconds that `action` takes when it starts right after a tick.
uint64_t MillisecondsOf(auto action) {
  KS_delay(SELFTASK, 1);
  const base::Ticks start = hal::Counter();
  action();
  return (base::ToMicros(hal::Counter() - start).count() + 500) / 1000;
}

void SmallerPriorityWinsAndEqualsKeepTheirTurn() {
  Helper last(255, [] { Note('z'); });
  Helper near(kRelaxed + 2, [] { Note('y'); });
  Helper first(kRelaxed, [] {
    Note('a');
    Helper urgent(kUrgent, [] { Note('!'); });
    Note('b');
    KS_yield();
    Note('d');
  });
  Helper second(kRelaxed, [] { Note('c'); });
  KS_yield();
  SELF_CHECK(Happened(""));
  Settle();
  SELF_CHECK(Happened("a!bcdyz"));

  Helper raised(kRelaxed, [] { Note('r'); });
  KS_defpriority(raised.task(), kUrgent);
  SELF_CHECK(Happened("r") && KS_inqpriority(raised.task()) == kUrgent);
}

void SemaphoresHaveTwoStates() {
  const OwnedSemaphore a, b, c;
  KS_signal(a);
  KS_signal(a);
  SELF_CHECK(KS_inqsema(a) == 0);
  SELF_CHECK(KS_waitt(a, 1) == RC_GOOD && KS_inqsema(a) == -1);
  SELF_CHECK(MillisecondsOf([&] { SELF_CHECK(KS_waitt(a, 7) == 5); }) == 7);

  const SEMA list[] = {a, b, c, 0};
  KS_signal(c);
  KS_signal(b);
  SELF_CHECK(KS_waitm(list) == b && KS_inqsema(c) == 0);
  KS_pendm(list);

  Helper waiter(kUrgent, [&] { Note(KS_waitm(list) == c ? 'c' : '?'); });
  SELF_CHECK(KS_inqsema(b) == waiter.task());
  KS_signal(c);
  KS_signal(a);
  SELF_CHECK(Happened("c") && KS_inqsema(a) == 0 && KS_inqsema(b) == -1 && KS_inqsema(c) == -1);
}

void WaitersAreServedByPriorityThenArrival() {
  const OwnedSemaphore gate;
  const auto wait_as = [&](char name) {
    return [&gate, name] {
      KS_wait(gate);
      Note(name);
    };
  };
  Helper b(kUrgent + 1, wait_as('b')), dead(kUrgent - 1, wait_as('?'));
  Helper c(kUrgent + 1, wait_as('c')), a(kUrgent, wait_as('a'));
  dead.Kill();
  for (int round = 0; round < 3; ++round) KS_signal(gate);
  SELF_CHECK(Happened("abc") && KS_inqsema(gate) == -1);
}

void ResourcesNestAndLendPriority() {
  const OwnedMutex outer, inner;
  KS_lockw(inner);
  SELF_CHECK(KS_lock(inner) == 0);
  Helper middle(kMain - 1, [&] {
    SELF_CHECK(KS_lock(inner) != 0 && KS_unlock(inner) == 9);
    CScopedLock first(outer), second(inner);
    Note('m');
  });
  Helper top(kUrgent, [&] {
    CScopedLock lock(outer);
    Note('t');
  });
  // Through `middle`, this task now runs at the priority of `top`.
  Helper bystander(kUrgent + 1, [] { Note('b'); });
  SELF_CHECK(KS_unlock(inner) == 10 && KS_inqpriority(SELFTASK) == kMain);
  Note('0');
  SELF_CHECK(KS_unlock(inner) == 0);
  SELF_CHECK(Happened("0mtb"));
  // Nobody owns either now; releasing one is refused and leaves it free.
  SELF_CHECK(KS_unlock(outer) == 9 && KS_lock(outer) == 0 && KS_unlock(outer) == 0);
}

void TerminationUndoesWaitsAndOwnership() {
  const OwnedMutex mutex;
  Helper owner(kUrgent, [&] { KS_lockw(mutex); });
  owner.Kill();
  SELF_CHECK(KS_lock(mutex) == 0);

  Helper waiter(kUrgent, [&] { KS_lockw(mutex); });
  Helper bystander(kUrgent + 1, [] { Note('b'); });
  Note('0');
  waiter.Kill();
  SELF_CHECK(Happened("0b") && KS_unlock(mutex) == 0);

  {
    Helper sleeper(kUrgent, [] {
      KS_delay(SELFTASK, 1);
      Note('?');
    });
  }
  Settle();
  SELF_CHECK(Happened(""));
}

void QueuesHoldTheirDepthAndTheirWatchers() {
  const OwnedSemaphore filled, full;
  const os::OwnedQueue queue(1, 2);
  char taken = 0;
  SELF_CHECK(KS_enqueue(queue, "a") == RC_GOOD);
  KS_defqsema(queue, filled, QNOT_EMPTY);
  KS_defqsema(queue, full, QFULL);
  SELF_CHECK(KS_waitt(filled, 0) == RC_GOOD && KS_inqsema(full) == -1);

  KS_enqueuew(queue, "b");
  SELF_CHECK(KS_inqsema(full) == 0 && KS_enqueue(queue, "?") != RC_GOOD);
  SELF_CHECK(MillisecondsOf([&] { SELF_CHECK(KS_enqueuet(queue, "?", 3) == 5); }) == 3);
  Helper sender(kUrgent, [&] { KS_enqueuew(queue, "c"); });
  SELF_CHECK(KS_inqqueue(queue) == 2);
  while (KS_waitt(filled, 0) == RC_GOOD) {
    SELF_CHECK(KS_dequeue(queue, &taken) == RC_GOOD);
    Note(taken);
  }
  SELF_CHECK(Happened("abc") && KS_inqsema(full) == -1 && KS_dequeuet(queue, &taken, 1) == 5);

  Helper late(kRelaxed, [&] { KS_enqueuew(queue, "d"); });
  KS_dequeuew(queue, &taken);
  SELF_CHECK(taken == 'd' && KS_inqsema(filled) == -1);
}

void MailboxesPassRecordsAndAcknowledge() {
  const OwnedSemaphore arrival, reply;
  const os::OwnedMailbox mailbox(arrival);
  RTXCMSG first, second;
  KS_send(mailbox, &first, 0);
  SELF_CHECK(KS_sendt(mailbox, &second, reply, 2) == 5);
  KS_wait(arrival);
  SELF_CHECK(KS_receivew(mailbox) == &first && KS_inqsema(arrival) == 0);
  SELF_CHECK(KS_receivew(mailbox) == &second && KS_inqsema(arrival) == -1);

  // The late acknowledgement must not release the next sender.
  KS_ack(&second);
  Helper server(kRelaxed, [&] {
    RTXCMSG* const message = KS_receivew(mailbox);
    Note('s');
    KS_ack(message);
  });
  KS_sendw(mailbox, &first, reply);
  SELF_CHECK(Happened("s"));
}

void TimersCountTicks() {
  const OwnedSemaphore expired;
  _clkblk* const timer = CTimerPool::instance->Acquire();
  const auto time = [&](TICKS ticks, TICKS period, int expiries) {
    return MillisecondsOf([&] {
      KS_start_timer(timer, ticks, period, expired);
      while (expiries-- > 0) KS_wait(expired);
    });
  };
  SELF_CHECK(time(0, 0, 1) == 1);
  SELF_CHECK(time(5, 2, 4) == 11);
  KS_stop_timer(timer);
  SELF_CHECK(KS_waitt(expired, 5) == 5);

  KS_restart_timer(timer, 2, 0);
  KS_restart_timer(timer, 6, 0);
  SELF_CHECK(KS_waitt(expired, 4) == 5 && KS_waitt(expired, 4) == RC_GOOD);
  CTimerPool::instance->Return(timer);
  SELF_CHECK(MillisecondsOf([] { KS_delay(SELFTASK, 0); }) == 0);
  SELF_CHECK(MillisecondsOf([] { KS_delay(SELFTASK, 25); }) == 25);
}

void InterruptsSignalOnceAndSwitchAtTheirEnd() {
  const OwnedSemaphore rung;
  SEMA handle = rung;
  Helper waiter(kUrgent, [&] {
    for (;;) {
      KS_wait(rung);
      Note('w');
    }
  });
  const auto handler = [](unsigned long, void* semaphore) {
    KS_ISRsignal(*static_cast<SEMA*>(semaphore));
    KS_ISRsignal(*static_cast<SEMA*>(semaphore));
    Note(_isrcnt != 0 ? 'i' : '?');
  };
  CTimerManager& timer = *CEnvironment::instance->GeneralPurposeTimer(0);
  SELF_CHECK(timer.Start(100'000, 2, handler, &handle) == 0);
  while (timer.IsStarted()) hal::relax();
  SELF_CHECK(Happened("iwiw"));
}

/// Keeps a sum in a floating-point register across many interrupts.
double SlowSum(double step) {
  double sum = 0;
  for (int count = 0; count < 200; ++count) {
    sum += step;
    hal::Counter();
  }
  return sum;
}

void PreemptionKeepsFloatingPointRegisters() {
  const OwnedSemaphore rung;
  SEMA handle = rung;
  int rounds = 0;
  Helper intruder(kUrgent, [&] {
    for (;; ++rounds) {
      KS_wait(rung);
      SELF_CHECK(SlowSum(0.25) == 50);
    }
  });
  const auto handler = [](unsigned long, void* semaphore) {
    KS_ISRsignal(*static_cast<SEMA*>(semaphore));
  };
  CTimerManager& timer = *CEnvironment::instance->GeneralPurposeTimer(0);
  SELF_CHECK(timer.Start(20'000, 10, handler, &handle) == 0);
  while (timer.IsStarted()) SELF_CHECK(SlowSum(3) == 600);
  SELF_CHECK(rounds == 10);
}

constexpr self_test::Case kCases[] = {
    {"priorities", SmallerPriorityWinsAndEqualsKeepTheirTurn},
    {"semaphores", SemaphoresHaveTwoStates},
    {"waiters", WaitersAreServedByPriorityThenArrival},
    {"resources", ResourcesNestAndLendPriority},
    {"termination", TerminationUndoesWaitsAndOwnership},
    {"queues", QueuesHoldTheirDepthAndTheirWatchers},
    {"mailboxes", MailboxesPassRecordsAndAcknowledge},
    {"timers", TimersCountTicks},
    {"interrupts", InterruptsSignalOnceAndSwitchAtTheirEnd},
    {"floating point", PreemptionKeepsFloatingPointRegisters},
};

}  // namespace

void target_task() {
  self_test::Run(kCases);
  CTaskPool::instance->Terminate(0);
}
