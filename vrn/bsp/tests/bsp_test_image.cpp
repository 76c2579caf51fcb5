// An image that does one job on the camera board's platform, as the scenario selects.
#include "hal/registers.h"
#include "vrn/bsp/CSerialQz.h"
#include "vrn/bsp/startup.h"
#include "vrn/bsp/tests/platform_checks.h"
#include "vrn/bsp/tests/platform_jobs.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/interrupt_controller.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/heap.h"
#include "vrn/os/owned.h"
#include "vrn/os/platform.h"
#include "vrn/rtxc/CPlatformEnvironment.h"

using namespace platform_test;

namespace {

constexpr hal::Window kScratch{
    hal::Address(bsp::wire::kHostInterfaceBase + bsp::wire::host_interface::kScratch)};

constinit Job job{};

void ReportDone() { kScratch.write32(kDoneRegister * sizeof(uint32_t), 1); }

void ListenToInterrupts() {
  CISRManager& manager = *CISRManager::instance;
  // A later interrupt overwrites the word at kWitness, so the word shows the latest number.
  const CISRManager::NumberedHandler witness = [](void*, int number) {
    hal::Window(hal::Address(kWitness)).write32(0, number);
    return 0;
  };
  for (const int number : kWitnessedInterrupts) {
    manager.Register(number, witness, nullptr);
    manager.Unmask(number);
  }
  manager.Mask(40);
  manager.SetExtIntSource(kExternalPin);
  manager.SetExtIntMode(bsp::wire::interrupt::kExternalPin, eExternalInterruptTriggerMode::kMode2);
  manager.ExtIntMask(bsp::wire::interrupt::kExternalPin);
  CLogger::Print("listening\n");
}

/// It starts late, so that the receive ring fills up first.
[[noreturn]] void Echo() {
  const os::OwnedSemaphore activity;
  CSerialQz port("port", nullptr, hal::Address(bsp::wire::kUartBase), kUartTransmit, kUartReceive);
  port.SemaphoreSet(activity);
  port.Init(24'000'000, 115'200);
  CLogger::Print("listening\n");
  os::Sleep(10);
  for (char text[100];;) {
    const size_t length = port.Read(text, sizeof text);
    // Write() may take only part of the text, so the rest is offered again until all is sent. The
    // task waits only after an empty read, so one signal may stand for many bytes.
    for (size_t sent = 0; sent < length;) sent += port.Write(text + sent, length - sent);
    if (length == 0) os::Wait(activity);
  }
}

/// From here on, new tasks have their stacks in the cached view of host memory.
void ExhaustOwnRam() {
  const size_t extra = CEnvironment::instance->ExtraHeap().size;
  _vrnFree(_vrnMalloc(extra / 2));
}

// The timer fires five times, 1 ms apart, and the sleep of 2 ms lets it start before the suspend.
// Only the fifth call signals, so the wait ends only if the timer goes on after the resume. The
// handler gets a pointer to `handle` on this stack, which stays valid because the wait outlasts
// the last call.
void SuspendWithATimerRunning() {
  CEnvironment& environment = *CEnvironment::instance;
  const os::OwnedSemaphore last;
  os::Semaphore handle = last;
  const auto count = [](unsigned long iteration, void* semaphore) {
    if (iteration == 5) os::SignalFromInterrupt(*static_cast<os::Semaphore*>(semaphore));
  };
  environment.SuspendHookSet([](void*, bool resumed) { CLogger::Print("hook %d\n", resumed); },
                             nullptr);
  (void)environment.GeneralPurposeTimer(0)->Start(1'000'000, 5, count, &handle);
  os::Sleep(2);
  ListenToInterrupts();
  environment.Suspend();
  os::Wait(last);
  // This sleep depends on the system tick, the second of the two timers.
  os::Sleep(1);
  CLogger::Print("both timers run\n");
  os::Terminate(0);
}

void ShutDown() {
  CEnvironment::instance->Shutdown();
  ReportDone();
  for (;;) hal::WaitForInterrupt();
}

// Fills x9 to x15 with the pattern plus the register's number, so that a register dump can be
// checked, then loads from address 8. Only if that load does not fault are the message and the
// done mark reached.
[[gnu::noinline]] void ReadThroughNull() {
#if defined(__aarch64__)
  asm volatile(R"(.irp n, 9, 10, 11, 12, 13, 14, 15
                  ldr x\n, =%0 + \n
                  .endr
                  mov x0, #8
                  ldr x0, [x0])"
               :
               : "i"(kRegisterPattern)
               : "x0", "x9", "x10", "x11", "x12", "x13", "x14", "x15");
#endif
  CLogger::Print("survived %d\n", 1);
  ReportDone();
}

void RunJob() {
  switch (job) {
    case Job::kSelfTest:
      return CheckPlatform();
    case Job::kPageWiring:
      return CheckWiring();
    case Job::kSimulatedHost:
      CLogger::Print("granted %d\n", static_cast<bool>(CSharedMemory::instance->Malloc(1, 0)));
      return;
    case Job::kInterrupts:
      return ListenToInterrupts();
    case Job::kUart:
      // Echo() does not return, so this case cannot run into the next.
      Echo();
    case Job::kSuspend:
    case Job::kShutdown:
      // Has to precede the spawn, as it decides where the new task's stack lies.
      ExhaustOwnRam();
      os::Spawn("power", 50, 2048, job == Job::kSuspend ? SuspendWithATimerRunning : ShutDown,
                nullptr);
      return;
    case Job::kTeardown:
      return;
    case Job::kFaultWithBacktrace:
      // The qualified name calls CEnvironment's own version, even if the object's class overrides
      // it.
      CEnvironment::instance->CEnvironment::InstallExceptionPrinter();
      [[fallthrough]];
    case Job::kFault:
      return ReadThroughNull();
  }
}

}  // namespace

// A frame of its own, so that the fault's backtrace names it.
[[gnu::noinline]] void target_task() {
  RunJob();
  CTaskPool::instance->Terminate(0);
}

int main() {
  // Read first, since the environment is built differently for two of the jobs.
  job = static_cast<Job>(kScratch.read32(kJobRegister * sizeof(uint32_t)));
  CEnvironment* const environment = CPlatformEnvironment::Create(
      {.page_wiring = job == Job::kPageWiring, .simulated_host = job == Job::kSimulatedHost});
  go_application();
  // The teardown job skips Idle(), so the environment is deleted at once; done is reported after
  // the destructor has finished.
  if (job != Job::kTeardown) environment->Idle();

  delete environment;
  ReportDone();
  for (;;) hal::WaitForInterrupt();
}
