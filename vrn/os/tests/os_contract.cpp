// The contract of vrn/os/os.h, which every port keeps. The same cases run in the camera image on
// its task kernel and in both framework images on the real-time kernel; only priorities and stack
// sizes come in each image's own scale (contract_scale.h). "MAIN" runs the cases with helper tasks
// around it, and each task notes a letter when it gets somewhere, so that a case can check the
// order.
#include <array>
#include <cstring>

#include "hal/cpu.h"
#include "vrn/os/owned.h"
#include "vrn/os/platform.h"
#include "vrn/os/tests/contract_scale.h"
#include "vrn/os/tests/port_cases.h"
#include "vrn/os/tests/self_test.h"

namespace os_contract {
namespace {

using os::OwnedMutex;
using os::OwnedSemaphore;
using self_test::Happened;
using self_test::Note;

/// Runs `body` on a task of its own; the end of the scope waits until the task has ended.
template <typename Body>
class Helper {
 public:
  // An urgent task can run, even to its end, before Spawn() returns. Enter() may therefore rely on
  // body_, which is already set, but not on task_.
  Helper(int priority, Body body) : body_(body) {
    task_ = os::Spawn("helper", priority, kScale.stack_size, Enter, this);
    SELF_CHECK(task_ != 0);
  }
  // The task uses this object and whatever its body captured by reference. Declare a Helper after
  // those locals, so that it is destroyed, and its task gone, before they are. A body that never
  // returns hangs the case here.
  ~Helper() { os::WaitUntilGone(task_); }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

 private:
  static void Enter() {
    // The body returns before Terminate(), so its own locals, such as a CScopedLock, are released
    // even on a kernel where Terminate() does not return.
    static_cast<Helper*>(os::TaskArgument())->body_();
    os::Terminate(os::kThisTask);
  }

  Body body_;
  os::Task task_ = 0;
};

/// Whole milliseconds that `action` takes when it starts right after a clock tick.
uint64_t MillisecondsOf(auto action) {
  os::Sleep(1);
  const base::Ticks start = hal::Counter();
  action();
  // Adding 500 rounds to the nearest millisecond: 6,600 microseconds give 7 and 6,400 give 6.
  return (base::ToMicros(hal::Counter() - start).count() + 500) / 1000;
}

void SemaphoresHaveTwoStates() {
  const OwnedSemaphore semaphore;
  SELF_CHECK(!os::IsSignalled(semaphore) && !os::Wait(semaphore, os::kNoWait));
  os::Signal(semaphore);
  os::Signal(semaphore);
  SELF_CHECK(os::IsSignalled(semaphore) && os::StatusText(semaphore) != nullptr);
  // Signal() ran twice, yet the first wait takes everything and the second finds nothing.
  SELF_CHECK(os::Wait(semaphore, os::kNoWait) && !os::Wait(semaphore, os::kNoWait));

  os::Signal(semaphore);
  os::Reset(semaphore);
  SELF_CHECK(!os::IsSignalled(semaphore));
  SELF_CHECK(MillisecondsOf([&] { SELF_CHECK(!os::Wait(semaphore, os::Milliseconds(7))); }) == 7);
  os::Signal(semaphore);
  SELF_CHECK(os::Wait(semaphore, os::kForever));
}

void WaitAnyTakesTheFirstInListOrder() {
  const OwnedSemaphore a, b, c;
  const os::Semaphore list[] = {a, b, c, 0};
  // Signalled against the list order, so that answering b first shows that the position in the
  // list decides, not the age of the signal. c must stay signalled for the second call.
  os::Signal(c);
  os::Signal(b);
  SELF_CHECK(os::WaitAny(list) == b && !os::IsSignalled(b) && os::IsSignalled(c));
  SELF_CHECK(os::WaitAny(list) == c && !os::IsSignalled(c));

  // The urgent waiter blocks on the unsignalled list, so nothing is noted until a is signalled. A
  // wake-up by another semaphore would note '?'.
  Helper waiter(kScale.urgent, [&] { Note(os::WaitAny(list) == a ? 'a' : '?'); });
  os::Sleep(1);
  SELF_CHECK(Happened(""));
  os::Signal(a);
  os::Sleep(1);
  SELF_CHECK(Happened("a") && !os::IsSignalled(a) && !os::IsSignalled(b));
}

struct Ring {
  os::Semaphore semaphore;
  bool in_interrupt = false;
};

void InterruptHandlersSignal() {
  const OwnedSemaphore rung;
  Ring ring{.semaphore = rung};
  const auto handler = [](unsigned long, void* argument) {
    auto& ring = *static_cast<Ring*>(argument);
    ring.in_interrupt = os::InInterrupt();
    os::SignalFromInterrupt(ring.semaphore);
  };
  CTimerManager& timer = *CEnvironment::instance->GeneralPurposeTimer(0);
  SELF_CHECK(timer.Start(2'000'000, 1, handler, &ring) == 0);
  // The handler writes in_interrupt before it signals, so the flag is settled once the wait has
  // succeeded.
  SELF_CHECK(os::Wait(rung, os::Milliseconds(10)) && ring.in_interrupt && !os::InInterrupt());
}

void MutexesNestForTheirOwnerOnly() {
  const OwnedMutex mutex;
  const OwnedSemaphore taken;
  os::Lock(mutex);
  os::Lock(mutex);
  // The mutex is locked twice by now. If this unlock by a task that is not the owner counted, the
  // first unlock below would already let the taker in, and its signal would fail the check that
  // follows.
  Helper stranger(kScale.urgent, [&] { os::Unlock(mutex); });
  Helper taker(kScale.urgent, [&] {
    const CScopedLock lock(mutex);
    os::Signal(taken);
  });
  os::Unlock(mutex);
  SELF_CHECK(!os::Wait(taken, os::Milliseconds(2)));
  os::Unlock(mutex);
  SELF_CHECK(os::Wait(taken, os::Milliseconds(2)));
}

void MutexesLendTheirWaitersPriority() {
  const OwnedMutex mutex;
  const OwnedSemaphore go;
  Helper owner(kScale.relaxed, [&] {
    os::Lock(mutex);
    Note('o');
    os::Wait(go);
    Note('r');
    os::Unlock(mutex);
  });
  // Lets the less urgent owner run and take the mutex before the waiter asks for it.
  os::Sleep(1);
  Helper waiter(kScale.urgent, [&] {
    const CScopedLock lock(mutex);
    Note('w');
  });
  os::Sleep(1);
  // The owner now runs at the waiter's priority, so it finishes before this task goes on.
  os::Signal(go);
  Note('m');
  // Signalling go lets the owner note 'r' and unlock, then the waiter notes 'w', and only then
  // does this task note 'm'. Without the lent priority this task would go straight on, and the
  // notes would read "om" here.
  SELF_CHECK(Happened("orwm"));
}

void QueuesHoldTheirDepth() {
  os::QueueOf<char> queue(2);
  const OwnedSemaphore filled, full;
  SELF_CHECK(queue.Put('a', os::kNoWait));
  // The queue already holds 'a', so Watch() itself has to signal filled. With one element of two,
  // full stays unsignalled until 'b' arrives.
  os::Watch(queue, os::QueueEvent::kNotEmpty, filled);
  os::Watch(queue, os::QueueEvent::kFull, full);
  SELF_CHECK(os::IsSignalled(filled) && !os::IsSignalled(full));
  SELF_CHECK(queue.Put('b', os::kNoWait) && os::IsSignalled(full));
  SELF_CHECK(!queue.Put('?', os::kNoWait) && queue.size() == 2);
  SELF_CHECK(MillisecondsOf([&] { SELF_CHECK(!queue.Put('?', os::Milliseconds(3))); }) == 3);

  char taken = 0;
  // Clears the earlier signal, so that the one seen next can only come from the dequeue, which
  // leaves 'b' behind.
  os::Reset(filled);
  SELF_CHECK(queue.Take(taken, os::kNoWait) && taken == 'a' && os::IsSignalled(filled));
  SELF_CHECK(queue.Take(taken, os::kNoWait) && taken == 'b' && queue.size() == 0);
  SELF_CHECK(MillisecondsOf([&] { SELF_CHECK(!queue.Take(taken, os::Milliseconds(3))); }) == 3);

  Helper sender(kScale.urgent, [&] {
    // 'c' and 'd' fill the queue and the sender blocks on 'e', so 's' is not noted yet. Taking 'c'
    // makes the room that lets it finish.
    for (const char letter : {'c', 'd', 'e'}) queue.Put(letter);
    Note('s');
  });
  os::Sleep(2);
  SELF_CHECK(Happened("") && queue.size() == 2 && queue.Take() == 'c');
  os::Sleep(1);
  SELF_CHECK(Happened("s") && queue.Take() == 'd' && queue.Take() == 'e');

  Helper late(kScale.relaxed, [&] {
    os::Sleep(1);
    queue.Put('f');
  });
  // The queue is empty, so this take blocks, which also gives the less urgent sender its chance to
  // run.
  SELF_CHECK(queue.Take() == 'f');
}

struct Record {
  // Must stay first: the server casts the header's address back to the Record.
  os::MailHeader header;
  char letter;
};

void MailboxesPassRecordsAndAcknowledgeEach() {
  const OwnedSemaphore arrival, reply;
  const os::OwnedMailbox mailbox(arrival);
  Record first{.letter = '1'}, second{.letter = '2'};
  SELF_CHECK(os::Send(mailbox, &first.header) == os::Delivery::kDone);
  SELF_CHECK(MillisecondsOf([&] {
               SELF_CHECK(os::SendAndWait(mailbox, &second.header, reply, os::Milliseconds(2)) ==
                          os::Delivery::kTimedOut);
             }) == 2);
  SELF_CHECK(os::Wait(arrival, os::kNoWait));
  // The wait above consumed the arrival signal. Receiving the first record leaves the second one
  // queued, so the mailbox has to signal arrival again.
  SELF_CHECK(os::Receive(mailbox) == &first.header && os::IsSignalled(arrival));
  SELF_CHECK(os::Receive(mailbox) == &second.header);
  os::Acknowledge(&first.header);
  os::Acknowledge(&second.header);  // Too late: it must not release the next sender.

  Helper server(kScale.relaxed, [&] {
    os::MailHeader* const record = os::Receive(mailbox);
    Note(reinterpret_cast<Record*>(record)->letter);
    os::Acknowledge(record);
  });
  // A signal left in reply by the late acknowledgement would end this wait before the less urgent
  // server had run, and the '1' checked next would be missing.
  SELF_CHECK(os::SendAndWait(mailbox, &first.header, reply, os::kForever) == os::Delivery::kDone);
  SELF_CHECK(Happened("1"));
}

struct Sighting {
  os::Task task = 0;
  std::array<char, 8> name{};  ///< A copy: the pool forgets the name with the task.
  void* argument = nullptr;
  bool alive = false;
};
// Static because the task's entry is a plain function pointer: the lambda below can capture
// nothing and reports through this object. It is read only after the task has gone.
constinit Sighting sighting;

void TasksKnowThemselvesAndEnd() {
  const auto look = [] {
    const os::Task self = os::CurrentTask();
    sighting = {.task = self, .argument = os::TaskArgument(), .alive = os::IsAlive(self)};
    // The assignment above zeroed the array and at most 7 of its 8 characters are copied, so the
    // name stays terminated.
    if (const char* name = os::TaskName(self))
      std::strncpy(sighting.name.data(), name, sighting.name.size() - 1);
    os::Terminate(os::kThisTask);
  };
  const os::Task task = os::Spawn("seen", kScale.relaxed, kScale.stack_size, look, &sighting);
  // The task is less urgent than this one and cannot finish before this task blocks, so it must
  // still be alive here.
  SELF_CHECK(task != 0 && os::IsAlive(task));
  os::WaitUntilGone(task);
  SELF_CHECK(sighting.task == task && sighting.argument == &sighting && sighting.alive);
  SELF_CHECK(std::strcmp(sighting.name.data(), "seen") == 0);
  SELF_CHECK(std::strcmp(os::TaskName(os::CurrentTask()), "MAIN") == 0 && !os::IsAlive(task));

  SELF_CHECK(MillisecondsOf([] { os::Sleep(0); }) == 0);
  SELF_CHECK(MillisecondsOf([] { os::Sleep(25); }) == 25);
  SELF_CHECK(os::CacheLineSize() == 64);
}

void MaskedSectionsNest() {
  const OwnedSemaphore rung;
  Ring ring{.semaphore = rung};
  const auto handler = [](unsigned long, void* argument) {
    os::SignalFromInterrupt(static_cast<Ring*>(argument)->semaphore);
  };
  CTimerManager& timer = *CEnvironment::instance->GeneralPurposeTimer(0);
  {
    const os::InterruptsMasked outer;
    // Started while masked, so the interrupt falls due inside the section and has to be held back.
    SELF_CHECK(timer.Start(1'000'000, 1, handler, &ring) == 0);
    {
      const os::InterruptsMasked inner;
      self_test::Spin(base::Milliseconds(2));
    }
    // Leaving the inner section must not unmask, because its MaskInterrupts() answered false.
    SELF_CHECK(!hal::InterruptsEnabled());
    self_test::Spin(base::Milliseconds(1));
    SELF_CHECK(!os::IsSignalled(rung));  // Its interrupt is due, but waits for the unmask.
  }
  SELF_CHECK(hal::InterruptsEnabled() && os::Wait(rung, os::Milliseconds(2)));

  const bool were_enabled = os::MaskInterrupts();
  SELF_CHECK(were_enabled && !os::MaskInterrupts());
  // Matches the second MaskInterrupts(), which answered false, so IRQs stay masked. Only the first
  // answer, true, unmasks them.
  os::RestoreInterrupts(false);
  SELF_CHECK(!hal::InterruptsEnabled());
  os::RestoreInterrupts(were_enabled);
  SELF_CHECK(hal::InterruptsEnabled());
}

// The scenario test looks for the name "masking" in the log, so renaming or dropping that case
// means changing the test too.
constexpr self_test::Case kCases[] = {
    {"semaphores", SemaphoresHaveTwoStates},
    {"wait any", WaitAnyTakesTheFirstInListOrder},
    {"interrupts", InterruptHandlersSignal},
    {"mutex nesting", MutexesNestForTheirOwnerOnly},
    {"mutex inheritance", MutexesLendTheirWaitersPriority},
    {"queues", QueuesHoldTheirDepth},
    {"mailboxes", MailboxesPassRecordsAndAcknowledgeEach},
    {"tasks", TasksKnowThemselvesAndEnd},
    {"masking", MaskedSectionsNest},
};

}  // namespace
}  // namespace os_contract

void target_task() {
  self_test::Run(os_contract::kCases, os_contract::kPortCases);
  // Comes last because on one kernel it returns, and the task then ends with its entry.
  os::Terminate(os::kThisTask);
}
