// What the port adds to the framework's common contract, for both boards.
#include "vrn/marlo/tests/wire/probe.h"

#include <array>

#include "hal/memory.h"
#include "hal/registers.h"
#include "kernel/abort.h"
#include "kernel/dev/timebase.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/marlo/CJobTask.h"
#include "vrn/marlo/CSharedMemoryHeap.h"
#include "vrn/marlo/handles.h"
#include "vrn/marlo/port_config.h"
#include "vrn/marlo/queue.h"
#include "vrn/marlo/startup.h"
#include "vrn/os/owned.h"
#include "vrn/os/platform.h"

namespace marlo_probe {
namespace {

using vrn::marlo::kPortConfig;
constexpr auto Print = CLogger::Print;

// Twice MAIN's stack: 32768 or 8192 bytes on the two boards. A result of 0 means that no task was
// started.
os::Task Spawn(const char* name, int priority, void (*entry)(), void* argument = nullptr) {
  return os::Spawn(name, priority, 2 * kPortConfig.main_stack_size, entry, argument);
}

unsigned ElapsedMicros(base::Micros start) {
  return static_cast<unsigned>((MRL_timebase_get_time() - start).count());
}

// Read through volatile, so that the start's work is what is printed.
constinit volatile uint32_t initialised_word = kInitialisedWord;
constinit volatile uint32_t zeroed_word;

void Tasks() {
  Print("start words %x %x\n", initialised_word, zeroed_word);
  CTaskPool& pool = *CTaskPool::instance;
  uintptr_t stack_size = 0;
  MRL_thread_get_attribute(nullptr, MRL_THRATTR_STACK_SIZE, &stack_size);
  Print("MAIN: priority %d, stack %zu\n", pool.PriorityGet(os::kThisTask), stack_size);
  Print("reserved name %d\n", Spawn("IDLETASK", 40, [] {}) != 0);

  const size_t heap_before = CEnvironment::HeapUsed();
  for (int round = 0; round < 300; ++round) {  // More than the pool has records.
    // MAIN's priority, 15 or 20, lies between 4 and 60, so one kind of worker outranks it and the
    // other does not. Termination must work for both.
    const os::Task task = Spawn("worker", round % 2 ? 4 : 60, [] {
      while (CTaskPool::instance->runUntil()) os::Sleep(1);
    });
    pool.Terminate(task);
    // Without this wait the next round, or the heap reading after the loop, could come while the
    // worker still exists.
    pool.WaitTillDie(task);
  }
  Print("heap kept %zu\n", CEnvironment::HeapUsed() - heap_before);

  base::Micros start = MRL_timebase_get_time();
  const bool unknown = pool.InqTaskArg(vrn::marlo::HandleOf(&pool)) == nullptr;
  Print("unknown task %d after %u ms\n", unknown, ElapsedMicros(start) / 1000);

  std::array<int, 2> storage{7, 8};
  _vrn_queue queue;
  mrl_semaphore data;
  // The queue starts full, with both elements counted as queued. Registering the watcher therefore
  // signals it at once, and with nobody to dequeue, the enqueue must run into its time-out.
  vrnQueueInit(&queue, sizeof(int), storage.size(), storage.data(), storage.size());
  vrnQueueRegisterSema(&queue, &data, kVrnQueueDataAvailable);
  start = MRL_timebase_get_time();
  const MRL_status status = vrnQueueEnqueuet(&queue, storage.data(), 500);
  // Dividing by 100 and printing a literal 00 hides small delays: 512 us gives 5 and prints as 500
  // us.
  Print("full queue: count %u, watcher %x, %x after %u00 us\n", vrnQueueCount(&queue),
        MRL_semaphore_status(&data), status, ElapsedMicros(start) / 100);
  pool.CObject::Info(Print);
}

void Timers() {
  CTimerManager& timer = *CEnvironment::instance->GeneralPurposeTimer(0);
  // Static, so that the callback can reach it without a capture. Slot 0 holds the start and slots
  // 1 to 3 the iterations, which are numbered from 1.
  static constinit std::array<base::Micros, 4> times;
  const auto note = [](unsigned long iteration, void*) {
    times[iteration] = MRL_timebase_get_time();
  };
  Print("no iterations %d\n", timer.Start(1'000'000, 0, note, nullptr));
  times[0] = MRL_timebase_get_time();
  (void)timer.Start(2'000'000, 3, note, nullptr);
  // Ends between the first expiry at 2 ms and the second at 4 ms, so Info() shows a running timer.
  // The longer sleep below outlasts the third at 6 ms.
  os::Sleep(3);
  timer.CObject::Info(Print);
  os::Sleep(10);
  const auto at = [](size_t iteration) {
    return static_cast<int>((times[iteration] - times[0]) / base::Milliseconds(1));
  };
  Print("expired at %d %d %d, started %d\n", at(1), at(2), at(3), timer.IsStarted());
}

class PrintingJob final : public CJob {
 public:
  PrintingJob(const char* name, size_t length)
      : CJob(
            name, nullptr,
            [](void*, CJob* job, size_t bytes, int status) {
              Print("%s of %zu done: %d\n", job->NameGet(), bytes, status);
            },
            nullptr, length) {}
  void Processor() override { Print("%s runs\n", NameGet()); }
};

void Jobs() {
  // Declared before the tasks, so that the jobs are destroyed after them.
  PrintingJob first("first", 1), second("second", 2), unlucky("unlucky", 3);
  CJobTask task("Jobs", nullptr, 40, 4, 1, 4096), without_slots("NoSlots", nullptr, 40, 4, 0, 4096);
  for (CJob* job : std::array<CJob*, 3>{&first, nullptr, &second}) task.Submit(job, os::kForever);
  os::Sleep(1);
  without_slots.Submit(&unlucky, os::kForever);
  os::Sleep(1);
}

/// Counts the interrupts of both lines and of the image's own doorbell, and logs each change.
class InterruptWatch {
 public:
  InterruptWatch() {
    CISRManager& interrupts = *CISRManager::instance;
    const int doorbell = CIPIManager::instance->InterruptOf(kOwnDoorbell);
    interrupts.Register(kEnabledLine, Count<0>, this);
    interrupts.Register(kMaskedLine, Count<1>, this);
    interrupts.Register(doorbell, Count<2>, this);
    // The second line is enabled and then masked again, so Mask() itself is tested, with a handler
    // in place to count whatever gets through.
    for (const int number : {kEnabledLine, kMaskedLine, doorbell}) interrupts.Unmask(number);
    interrupts.Mask(kMaskedLine);
  }

  [[noreturn]] void Run() {
    // Printed here because this loop does not return to target_task(). The handlers are in place
    // by now, so the scenario may raise its lines.
    Print("%s\n", kDone);
    for (;;) {
      // One wake-up may stand for several interrupts, as semaphores do not count. The totals are
      // right all the same.
      os::Wait(changed_);
      Print("interrupts %d %d %d\n", counts_[0], counts_[1], counts_[2]);
    }
  }

 private:
  template <size_t kSource>
  static int Count(void* watch) {
    auto& self = *static_cast<InterruptWatch*>(watch);
    // The doorbell is acknowledged here, since it stays pending until cleared. The two lines are
    // lowered from outside.
    if (kSource == 2) CIPIManager::instance->Clear(kOwnDoorbell);
    ++self.counts_[kSource];
    // Handlers must not log, so the printing is left to the task in Run().
    os::SignalFromInterrupt(self.changed_);
    return 1;
  }

  os::OwnedSemaphore changed_;
  std::array<int, 3> counts_{};
};

void Suspend() {
  InterruptWatch watch;
  CEnvironment::instance->SuspendHookSet([](void*, bool resumed) { Print("hook %d\n", resumed); },
                                         nullptr);
  CEnvironment::instance->Suspend();
  // The closing line thus also shows that timed sleeps work after the resume.
  os::Sleep(5);
  watch.Run();
}

void Memory() {
  const hal::Address block = CSharedMemory::instance->Malloc(100, 0);
  const bool reachable = hal::Resolve(block, 100).has_value();
  CSharedMemory::instance->Free(block);
  Print("host block: reachable %d, after its release %d\n", reachable,
        hal::Resolve(block, 100).has_value());

  // 10 MiB hold one block of 9 MiB but not two, so the second request must fail, and the third
  // succeeds if the freed space can be used again.
  const vrn::HeapArray<std::byte> large(10 << 20);
  CSharedMemoryHeap heap("Heap", nullptr, large.span());
  void* const empty = heap.Malloc(0, 0, nullptr);
  void* const most = heap.Malloc(9 << 20, 0, nullptr);
  const bool exhausted = heap.Malloc(9 << 20, 0, nullptr) == nullptr;
  heap.Free(most);
  Print("shared heap: exhausted %d, reusable %d\n", exhausted,
        heap.Malloc(9 << 20, 0, nullptr) != nullptr);
  Print("on a line %d\n", reinterpret_cast<uintptr_t>(empty) % 64 == 0);
}

void Run(Job job) {
  switch (job) {
    case Job::kTasks:
      return Tasks();
    case Job::kTimers:
      return Timers();
    case Job::kJobs:
      return Jobs();
    case Job::kInterrupts:
      InterruptWatch().Run();
    case Job::kSuspend:
      return Suspend();
    case Job::kShutdown:
      return CEnvironment::instance->Shutdown();
    case Job::kCrash:
      return hal::Window(hal::Address(0)).write32(0, 1);
    case Job::kAbort:
      MRL_abort("on request");
    case Job::kMemory:
      return Memory();
  }
}

}  // namespace
}  // namespace marlo_probe

void target_task() {
  uint32_t job = 0;
  // Without a boot argument the job stays 0, which is kTasks. A value outside the enum matches no
  // case and goes straight to the closing line.
  CEnvironment::instance->BootArg(0, &job);
  marlo_probe::Run(static_cast<marlo_probe::Job>(job));
  CLogger::Print("%s\n", marlo_probe::kDone);
  os::Terminate(os::kThisTask);
}
