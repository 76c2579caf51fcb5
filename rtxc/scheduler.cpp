// The ready lists and the waits. The running task stays at the front of its ready list, so a task
// that is pre-empted keeps its turn. Finding the next task does not depend on how many there are.
#include <bit>
#include <memory>

#include "rtxc/kernel.h"

// Decides which task runs. Changes of status and priority update the ready lists at once, but
// nothing switches until the directive or interrupt ends, when Reschedule() compares the front of
// the most urgent list with `current` and exchanges the frames. Block() and Wake() are the two
// ends of a wait: the list place and the time-out that one sets up, the other takes down. The
// tables and their sizes must be set before rtxcinit(), which constructs the entries and then
// starts the scheduler.
constinit uint8_t _isrcnt = 0;

constinit rtxc::Mailbox* _mheader = nullptr;
constinit size_t _nmboxes = 0;
constinit rtxc::Partition* _pheader = nullptr;
constinit size_t _dnparts = 0;
constinit rtxc::Queue* _qheader = nullptr;
constinit size_t _nqueues = 0;
constinit rtxc::Resource* _rheader = nullptr;
constinit size_t _nres = 0;
constinit rtxc::Semaphore* _semat = nullptr;
constinit size_t _nsemas = 0;
constinit SEMA* _siglist = nullptr;
constinit size_t _siglistsize = 0;
constinit rtxc::Task* _rtxtcb = nullptr;
constinit size_t _dntasks = 0;
constinit _clkblk* _clkq = nullptr;
constinit size_t _ntmrs = 0;

namespace rtxc {

constinit Task* current = nullptr;

namespace {

constexpr PRIORITY kStartupPriority = kLowestTaskPriority + 1;
constexpr PRIORITY kSleeperPriority = kStartupPriority + 1;

/// One list for each priority, and a bitmap of the lists that are not empty.
class ReadyLists {
 public:
  void PushFront(Task& task) { Occupy(task.priority).PushFront(task); }
  void PushBack(Task& task) { Occupy(task.priority).PushBack(task); }

  void Remove(Task& task) {
    // Must be the level that the task was queued at, so `priority` may not change while the task
    // is in a ready list.
    const unsigned level = task.priority;
    lists_[level].Remove(task);
    if (!lists_[level].empty()) return;
    occupied_[level / kWordBits] &= ~(uint64_t{1} << level % kWordBits);
  }

  /// There always is one: the sleeper never blocks.
  Task& MostUrgent() const {
    size_t word = 0;
    while (occupied_[word] == 0) ++word;
    // The lowest set bit is the most urgent level: bit 6 of word 1 is priority 70.
    return *lists_[word * kWordBits + std::countr_zero(occupied_[word])].front();
  }

 private:
  static constexpr size_t kLevels = kSleeperPriority + 1;
  static constexpr size_t kWordBits = 64;

  Task::List& Occupy(unsigned level) {
    occupied_[level / kWordBits] |= uint64_t{1} << level % kWordBits;
    return lists_[level];
  }

  // Levels 0 to 257 take 258 bits: 258 / 64 + 1 = 5 words.
  std::array<uint64_t, kLevels / kWordBits + 1> occupied_{};
  std::array<Task::List, kLevels> lists_{};
};

constinit ReadyLists ready;

/// Runs when even the start-up context is blocked.
constinit Task sleeper;
alignas(16) constinit std::byte sleeper_stack[1024] = {};

void Sleep() {
  for (;;) hal::WaitForInterrupt();
}

bool MoreUrgent(const Task& a, const Task& b) { return a.priority < b.priority; }

void MakeResident(Task& task, PRIORITY priority) {
  task.allocated = true;
  task.own_priority = priority;
  task.priority = priority;
  // Comes last, because SetStatus() picks the ready list by the priority.
  SetStatus(task, kReady);
}

}  // namespace

void StartScheduler() {
  sleeper = {};  // A restart does not reload initialised data.
  port::Prepare(sleeper.context, sleeper_stack, Sleep);
  port::Label(sleeper.context, "sleeper");
  MakeResident(sleeper, kSleeperPriority);

  // Entry 0 is the caller, already running, so it needs no Prepare(): Reschedule() stores its
  // frame at the first switch.
  current = &_rtxtcb[0];
  MakeResident(*current, kStartupPriority);
  port::Select(current->context);
}

void Call(Directive directive) {
  if (_isrcnt == 0) return port::Trap(directive);
  // Already in the kernel, so the directive runs in place and the switch is left to the outer
  // exit. The count reaches 2, by which Block() tells this from a directive that a task called.
  ++_isrcnt;
  directive();
  --_isrcnt;
}

void* Reschedule(void* frame) {
  Task& next = ready.MostUrgent();
  if (&next == current) return frame;
  current->context.frame = frame;
  current = &next;
  port::Select(next.context);
  return next.context.frame;
}

void SetStatus(Task& task, uint32_t status) {
  if (task.status == kReady && status != kReady) ready.Remove(task);
  if (task.status != kReady && status == kReady) ready.PushBack(task);
  task.status = status;
}

void SetPriority(Task& task, PRIORITY priority) {
  if (task.status == kReady) {
    ready.Remove(task);
    task.priority = priority;
    // The running task goes to the front of its new level and so keeps its turn; another goes
    // behind its equals.
    if (&task == current) return ready.PushFront(task);
    return ready.PushBack(task);
  }
  task.priority = priority;
  if (task.waits_in) {
    // Sorted again under the new priority, so that the front stays the most urgent waiter, as
    // DuePriority() expects.
    task.waits_in->Remove(task);
    task.waits_in->InsertSorted(task, MoreUrgent);
  }
}

void Rotate(Task& task) {
  ready.Remove(task);
  ready.PushBack(task);
}

void Block(Task& task, Status reason, Task::List* list, TICKS ticks) {
  const bool in_interrupt = _isrcnt > 1;
  if (in_interrupt) hal::Stop();
  SetStatus(task, task.status | reason);
  task.waits_in = list;
  if (list) list->InsertSorted(task, MoreUrgent);
  if (ticks != kForever) {
    task.timeout.sleeper = &task;
    Arm(task.timeout, ticks);
  }
}

void Wake(Task& task, KSRC result) {
  // Otherwise an old time-out could end a later wait. When Expire() calls, the timer is already
  // off the list and this does nothing.
  Disarm(task.timeout);
  if (task.status & kWaitsForSemaphore) ForgetSemaphoreWait(task);
  if (task.waits_in) task.waits_in->Remove(task);
  task.waits_in = nullptr;
  task.wanted = nullptr;
  task.result = result;
  // Keeps these two bits, so that the end of a wait does not ready a task that was suspended
  // meanwhile.
  SetStatus(task, task.status & (kInactive | kSuspended));
}

}  // namespace rtxc

void rtxcinit() {
  // One entry more than the count, as objects are numbered from 1. Timers are reached by pointer
  // and need no spare.
  std::uninitialized_value_construct_n(_mheader, _nmboxes + 1);
  std::uninitialized_value_construct_n(_pheader, _dnparts + 1);
  std::uninitialized_value_construct_n(_qheader, _nqueues + 1);
  std::uninitialized_value_construct_n(_rheader, _nres + 1);
  std::uninitialized_value_construct_n(_semat, _nsemas + 1);
  std::uninitialized_value_construct_n(_rtxtcb, _dntasks + 1);
  std::uninitialized_value_construct_n(_clkq, _ntmrs);
  for (size_t number = 0; number <= _dntasks; ++number) _rtxtcb[number].number = number;
  rtxc::StartScheduler();
  rtxc_logger_init();
}

void* KS_ISRexit(void* frame, SEMA semaphore) {
  if (semaphore != 0) KS_ISRsignal(semaphore);
  // Before Reschedule(), so that a task readied by this interrupt can be the one resumed.
  rtxc::DeliverDeferredSignals();
  return rtxc::Reschedule(frame);
}
