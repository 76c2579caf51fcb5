// Does batches of the job that its boot arguments name.
#include <array>

#include "rtxc/bench/rtxc_jobs.h"
#include "rtxc/rtxc.h"
#include "vrn/bsp/startup.h"
#include "vrn/os/os.h"
#include "vrn/os/platform.h"
#include "vrn/rtxc/CPlatformEnvironment.h"

using namespace rtxc_bench;

namespace {

// Serves a handshake over one scratch register: target_task() reads the job and the task count,
// fills the semaphore list, spawns the other tasks, then repeatedly waits for the register to be
// set, runs a batch and writes 0. The job and the list must be set before SpawnTasks(), since a
// more urgent task may read them as soon as it exists. RunBatch() counts task switches, or waits
// for kPollAny, rather than kernel calls.
constexpr PRIORITY kMain = 64;
constexpr size_t kStack = 512;

constinit Job job{};
constinit uint32_t task_count = 0;
// The extra entry stays 0 and ends the list for KS_waitm().
constinit std::array<SEMA, kListLength + 1> list{};

SEMA Last() { return list[kListLength - 1]; }

void Partner() {
  for (;;) job == Job::kWaitAny ? KS_waitm(list.data()) : KS_wait(Last());
}

void Bystander() {
  while (job == Job::kYield) KS_yield();
  KS_wait(os::AcquireSemaphore());
}

void RunBatch() {
  if (job == Job::kYield) {
    // With target_task() at kMain too, one yield gives every other task its turn and counts as
    // `task_count` switches: with 192 tasks, 1042 yields make 200,064.
    for (uint32_t done = 0; done < kBatch; done += task_count) KS_yield();
  } else if (job == Job::kPollAny) {
    for (uint32_t done = 0; done < kBatch; ++done) {
      KS_signal(Last());
      KS_waitm(list.data());
    }
  } else {
    // The partner is more urgent, so each signal switches to it and back: 100,000 signals make a
    // batch.
    for (uint32_t done = 0; done < kBatch; done += 2) KS_signal(Last());
  }
}

void SpawnTasks() {
  // Starts at 1 to count target_task() itself.
  uint32_t spawned = 1;
  if (job == Job::kSwitch || job == Job::kWaitAny) {
    os::Spawn("partner", kMain - 1, kStack, Partner, nullptr);
    ++spawned;
  }
  for (; spawned < task_count; ++spawned) {
    // Bystanders that only block get 0 to 63, all more urgent than kMain; number 130 gets 2.
    const PRIORITY priority = job == Job::kYield ? kMain : spawned % kMain;
    if (os::Spawn("bystander", priority, kStack, Bystander, nullptr) == 0) hal::Stop();
  }
}

}  // namespace

void target_task() {
  uint32_t job_number;
  CEnvironment::instance->BootArg(kJobArgument, &job_number);
  CEnvironment::instance->BootArg(kTasksArgument, &task_count);
  job = static_cast<Job>(job_number);
  for (unsigned index = 0; index < kListLength; ++index) list[index] = os::AcquireSemaphore();
  SpawnTasks();

  CGPIOManager& scratch = *CGPIOManager::instance;
  for (;;) {
    while (scratch.Read(kBatchRegister) == 0) hal::relax();
    RunBatch();
    scratch.Write(kBatchRegister, 0);
  }
}

/// Leaves room for 192 tasks beside the framework's own.
int main() {
  static constexpr CEnvironment::sResourceConfiguration kResources = {.semaphores = 512,
                                                                      .signals = 64,
                                                                      .tasks = 200,
                                                                      .resources = 64,
                                                                      .timers = 1,
                                                                      .mailboxes = 1,
                                                                      .queues = 16};
  CEnvironment* const environment = CPlatformEnvironment::Create({.resources = &kResources});
  go_application();
  environment->Idle();
}
