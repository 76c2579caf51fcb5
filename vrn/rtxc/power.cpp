// Idle, shutdown and suspend on the camera board. The host switches the processor off once scratch
// register 0 says that it may; nothing here has a time-out.
#include "hal/memory.h"
#include "hal/registers.h"
#include "vrn/bsp/CPlatformISRManager.h"
#include "vrn/bsp/processor.h"
#include "vrn/bsp/startup.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/os/timer_manager.h"
#include "vrn/rtxc/CPlatformEnvironment.h"
#include "vrn/wire/startup.h"

using namespace bsp::wire;

namespace {

constexpr hal::Window kPower{hal::Address(kPowerRegister)};
constexpr hal::Window kRunStatus{hal::Address(kRunStatusRegister)};

CPlatformISRManager& Interrupts() {
  return *static_cast<CPlatformISRManager*>(CISRManager::instance);
}

void AllowPowerOff() { kPower.update64(0, kKeepPowered, false); }

void AnnounceStop() {
  AllowPowerOff();
  CGPIOManager::instance->Write(vrn::wire::scratch::kStopped, vrn::wire::kHandshake);
  hal::DataBarrier();
}

void DisableCaches() {
  ArmDisableDataCache();
  ArmDisableInstructionCache();
}

void AwaitPowerOff() {
  arm_do_whole_dcache(true, false);  // The saved state must reach the RAM too.
  AnnounceStop();
  for (;;) {
    hal::WaitForInterrupt();
    AllowPowerOff();
  }
}

/// A stack in the extra heap lies in the cached view, which exists only through the MMU.
bool StackNeedsMmu() { return kOtherView.in(hal::AddressOf(__builtin_frame_address(0)).value()); }

}  // namespace

void CPlatformEnvironment::Idle() {
  for (;;) hal::WaitForInterrupt();
}

void CPlatformEnvironment::Shutdown() {
  ArmDisableInterrupts();
  CTimerManager::rtosInstance->Stop();
  for (CTimerManager* timer : timers_) {
    if (timer) timer->Stop();
  }
  delete CISRManager::instance;  // The heap, too, reaches into the cached view.
  arm_do_whole_dcache(true, false);
  if (!StackNeedsMmu()) ArmDisableMmu();
  DisableCaches();

  AnnounceStop();
  for (;;) {
    hal::WaitForInterrupt();
    if (kRun.in(kRunStatus.read32(0))) return;
    AllowPowerOff();
  }
}

void CPlatformEnvironment::Suspend() {
  CallSuspendHook(false);
  _suspended = 1;

  // A client's timer is only paused: it keeps its callback and what is left of its count.
  const bool interrupts_were_enabled = ArmDisableInterrupts();
  CTimerManager::rtosInstance->Stop();
  for (CTimerManager* timer : timers_) {
    if (timer && timer->IsStarted()) timer->HWStop();
  }
  Interrupts().SaveIntMask();
  arm_do_whole_dcache(true, false);
  DisableCaches();

  bsp::SuspendProcessor(AwaitPowerOff);

  ArmEnableInstructionCache();
  ArmEnableDataCache();
  Interrupts().Init(true);
  for (CTimerManager* timer : timers_) {
    if (timer && timer->IsStarted()) timer->HWStart();
  }
  if (interrupts_were_enabled) ArmEnableInterrupts();
  CTimerManager::rtosInstance->Start();
  CallSuspendHook(true);
  CLogger::Print("------- Resumed -------\n");
  CGPIOManager::instance->Write(vrn::wire::scratch::kResume, vrn::wire::kHandshake);
}
