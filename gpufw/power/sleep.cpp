// The co-processor's own sleep and wake, as the kernel's power thread reports them. Going to
// sleep waits until the power thread has powered the GPU down; the power controller then sleeps
// and its state words go to the root record, from which the wake restores them.
//
// The kernel's power thread meets "kvr_power" only through the two handshake semaphores, the
// kernel's power hold and event bits.
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/power.h"
#include "gpufw/power/perf_state.h"
#include "gpufw/power/power_settings.h"
#include "gpufw/power/power_state.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"
#include "gpufw/wire/power_registers.h"
#include "gpufw/work.h"
#include "kernel/abort.h"
#include "kernel/arch/hibernate.h"
#include "kernel/arch/power.h"
#include "kernel/dev/platform.h"

namespace gpufw {
namespace {

using kernel::PowerState;

constexpr PowerState kSleep = PowerState::kRetainedSleep, kDeepSleep = PowerState::kIdle;
constexpr uint32_t kTraceSleep = 513, kTraceTransition = 530;
constexpr uint32_t kStatsSleep = 12;
namespace pc = wire::power_controller_regs;
namespace sleep_regs = wire::sleep_regs;
constexpr uint32_t kSleepTimeoutUs = 1000;

// Set when GoDown took the power hold because of outstanding work; the next wake then leaves the
// hold as it is and clears the flag.
constinit bool hold_flag = false;

void Barrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

// Without a power record the answer is 0, which is also the value of the running state.
uint32_t PowerStateWord() {
  const wire::GpuPowerRecord* power = orvPowerRecord();
  return power != nullptr ? power->state : 0;
}

void Trace(uint32_t direction, PowerState state) {
  if (TraceOn(thermal::kTracePowerClass))
    gpu_trace(kTraceSleep, direction, static_cast<uint32_t>(state), PowerStateWord(), hold_flag);
}

bool HostRingsEmpty() {
  for (const wire::GfxRingPointers& ring : orvHost.root->host_rings) {
    const auto* indices = HostRecord<wire::GfxRingIndices>(ring.indices);
    // A ring is empty when its read and write indices agree. One without an index record counts as
    // empty.
    if (indices != nullptr && base::ReadOnce(indices->read) != base::ReadOnce(indices->write))
      return false;
  }
  return true;
}

void SetAwake(uint32_t awake) {
  base::WriteOnce(orvHost.control->awake, awake);
  Barrier();
}

void Wake(PowerState from) {
  orvSettings.time_offset = orvPower.wake_offset;
  OrvStatsAdd(kStatsSleep, {1, static_cast<uint64_t>(orvNow().count())});
  Trace(1, from);
  // No hold was taken on the way down, so the host's rings decide. When they are empty the hold is
  // dropped and the wake ends here, with the awake word still 0 and no kicks posted; otherwise the
  // hold is taken and the wake runs to its end.
  if (from == kDeepSleep && !hold_flag) {
    if (HostRingsEmpty()) {
      _mrl_power_hold_update(false);
      return;
    }
    _mrl_power_hold_update(true);
  } else if (from == kSleep) {
    // The power controller's set-up, with the state words that the sleep kept.
    orvHarrowSetup();
    orvPowerControllerInit();
    if (orvHost.config->wrapper_bit_on_wake != 0)
      MRL_DEV_WRAPPER->registers().set64(wire::wrapper_regs::kOptions,
                                         wire::wrapper_regs::kOption23.mask());
    // Comes after the set-up above, so that the power thread goes on only with a controller that
    // is ready.
    orvPowerWakeHandshake();
  }
  hold_flag = false;
  // Has the background thread look at all kicks, for work that arrived during the sleep.
  orvThreads.background.Post(background_event::kAllKicks);
  SetAwake(1);
}

/// The power controller's sleep, once the GPU is off.
void OrvHALHarrowSleep() {
  const wire::GpuPowerRecord* power = orvPowerRecord();
  // The test of enabled is needed because a power-up without power management leaves current_state
  // at 1.
  if (power != nullptr && power->current_state != 0 && orvPower.enabled)
    MRL_abort("GPU is Powered On while we are about to Power down Harrow");
  base::WriteOnce(orvHost.control->sleeping, 0u);
  Barrier();
  const Registers window = Window(wire::Window::kPower);
  if (orvHost.config->status_before_sleep != 0)
    window.set32(pc::kHarrowControl, pc::kStatusBeforeSleep.mask());
  if (orvHost.config->sleep_status_poll != 0) {
    // The request stays raised while the status is polled for up to 1000 µs and is then dropped
    // again.
    window.write32(pc::kSleepRequest, 1);
    OrvHALPollReg(wire::Window::kSleep, sleep_regs::kSleepStatus, sleep_regs::kAsleep,
                  sleep_regs::kSleepStatusMask, kSleepTimeoutUs, "OrvHALHarrowSleep");
    window.write32(pc::kSleepRequest, 0);
  }
  for (uint32_t i = 0; i < std::size(orvHost.root->saved_power_words); ++i)
    orvHost.root->saved_power_words[i] = window.read32(pc::kSavedWords + 4 * i);
}

void GoDown(PowerState to) {
  // This sleep does not wait for the GPU. If work is outstanding or a duty cycle's off part is
  // running, the hold is taken and hold_flag tells Wake so.
  if (to == kDeepSleep) {
    if (OrvWorkPending() || PowerStateWord() == power_state::kDeferred) {
      hold_flag = true;
      _mrl_power_hold_update(true);
    }
  } else {
    orvThreads.background.Post(background_event::kKick0);
    // Waits for the report that the GPU is off. OrvHALHarrowSleep must come after it, since it
    // aborts if the GPU is still on.
    orvPowerSleepHandshakeWait();
    OrvHALHarrowSleep();
  }
  OrvStatsAdd(kStatsSleep, {0, static_cast<uint64_t>(orvNow().count())});
  Trace(0, to);
  // The host's awake word is cleared last, after the sleep steps and the statistics.
  SetAwake(0);
}

void orvPowerKernelCallback(void*, PowerState from, PowerState to) {
  // Only changes between running and one of the two sleeps matter; other transitions are ignored.
  if (to == PowerState::kRunning && (from == kSleep || from == kDeepSleep)) {
    Wake(from);
  } else if (from == PowerState::kRunning && (to == kSleep || to == kDeepSleep)) {
    GoDown(to);
  }
}

void orvPowerStateTrace(void*, PowerState from, PowerState to) {
  if (TraceOn(thermal::kTracePowerClass))
    gpu_trace(kTraceTransition, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
}

}  // namespace

void MRL_platform_set_minimum_power_state(uint32_t state) {
  const Registers window = Window(wire::Window::kPower);
  // State 2 lifts the minimum only once the sleep count is no longer 0, and state 0 sets it. Other
  // values leave the register alone and skip the barrier.
  if (state == 2) {
    if (_mrl_arch_sleep_count() != 0) window.clear32(pc::kMinimumPower, pc::kHoldMinimum.mask());
  } else if (state == 0) {
    window.set32(pc::kMinimumPower, pc::kHoldMinimum.mask());
  } else {
    return;
  }
  Barrier();
}

void orvPowerCallbacksRegister() {
  // Both registrations are required; the second is not tried when the first fails.
  if (MRL_power_register_callback(orvPowerKernelCallback, nullptr) != MRL_ST_OK ||
      _mrl_power_register_state_handler(orvPowerStateTrace, nullptr) != MRL_ST_OK)
    MRL_abort("GFX: power callbacks not registered");
}

}  // namespace gpufw
