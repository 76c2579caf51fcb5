#include "gpufw/power/perf_state.h"

#include <algorithm>
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/power.h"
#include "gpufw/power/power_model.h"
#include "gpufw/power/power_settings.h"
#include "gpufw/power/power_timers.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"
#include "kernel/core/lock.h"
#include "kernel/core/semaphore.h"
#include "kernel/interrupts.h"

namespace gpufw {

constinit EnergyCounters orvEnergy;

namespace {

namespace power_regs = wire::power_regs;
constexpr uint64_t kPerfState = power_regs::kState;
constexpr uint32_t kChangeRequest = power_regs::kChangeRequest.mask(),
                   kStateMask = power_regs::kStateValue.mask() | power_regs::kChangeRequest.mask();
constexpr uint64_t kPreInactive = 0;
constexpr uint32_t kPreInactiveRequest = 2, kPreInactiveDone = 1;
constexpr uint32_t kPreInactiveTimeoutUs = 1000, kChangeTimeoutUs = 250;
constexpr wire::Window kHandshakeWindow = wire::Window::kHandshake;
constexpr uint32_t kTraceStateChange = 512, kTraceHoldArmed = 515;
constexpr uint32_t kStatsStateChange = 11;

constinit uint32_t current_frequency = 0;
constinit mrl_semaphore sleep_handshake{};
constinit mrl_semaphore wake_handshake{};

void Barrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

uint64_t Reference() { return Gpu().read64(wire::regs::kReferenceCounter); }
uint64_t Cycles() {
  return Gpu().ReadSplit64(wire::regs::kCycleCounterLow, wire::regs::kCycleCounterHigh);
}
uint32_t Residency() { return Window(wire::Window::kPower).read32(power_regs::kResidency); }

}  // namespace

void orvEnergyBaselinesTake() {
  orvEnergy.reference_base = Reference();
  orvEnergy.cycles_base = Cycles();
  orvEnergy.residency_base = Residency();
}

namespace {

void AccumulateInto(uint32_t state) {
  const uint64_t reference = Reference(), cycles = Cycles();
  const uint32_t residency = Residency();
  orvEnergy.reference_delta += reference - orvEnergy.reference_base;
  orvEnergy.cycles_delta += cycles - orvEnergy.cycles_base;
  orvEnergy.residency[state & 0xF].fetch_add(residency - orvEnergy.residency_base);
}

void PollHarrow(uint32_t expected, uint32_t mask, uint32_t timeout_us) {
  OrvHALPollReg(wire::Window::kPower, kPerfState, expected, mask, timeout_us, "orvPollHarrowReg");
}

}  // namespace

uint32_t orvStateInForce() {
  const auto state =
      power_regs::kStateValue.as<uint32_t>(Window(wire::Window::kPower).read32(kPerfState));
  current_frequency = orvPower.frequencies[state];
  return state;
}

void orvPowerSetPerfState(uint32_t state, PerfWait wait, uint32_t timeout_us) {
  wire::GpuPowerRecord* power = orvPowerRecord();
  if (power == nullptr) return;
  state &= 0xF;
  if (wait != PerfWait::kAfter) PollHarrow(0, kChangeRequest, timeout_us);
  const uint32_t old = power->current_state;
  power->current_state = state;
  current_frequency = orvPower.frequencies[state];
  Barrier();
  const Registers handshake = Window(kHandshakeWindow);
  if (!orvPower.drop_pre_inactive && state == 0 && orvPower.pre_inactive) {
    handshake.write32(kPreInactive, kPreInactiveRequest);
    OrvHALPollReg(kHandshakeWindow, kPreInactive, 0, kPreInactiveRequest, kPreInactiveTimeoutUs,
                  "OrvHALPreInactivePowerStateChange");
    Barrier();
  }
  uint64_t t0 = 0;
  {
    kernel::InterruptsMasked masked;
    t0 = orvNow().count();
    // The residency since the baseline was spent in the state that is left.
    if (old != 0) {
      AccumulateInto(old);
      orvEnergyBaselinesTake();
    }
    Window(wire::Window::kPower).write32(kPerfState, state | kChangeRequest);
  }
  if (!orvPower.drop_pre_inactive) {
    handshake.write32(kPreInactive, kPreInactiveDone);
    Barrier();
  }
  if (wait != PerfWait::kBefore) PollHarrow(state, kStateMask, timeout_us);
  uint64_t t1 = 0;
  {
    kernel::InterruptsMasked masked;
    t1 = orvNow().count();
    if (state != 0) orvEnergyBaselinesTake();
  }
  power->change_start = t0;
  power->change_end = t1;
}

void orvPowerChangePerfState(uint32_t state) {
  wire::GpuPowerRecord* power = orvPowerRecord();
  if (power == nullptr) return;
  const uint32_t old = power->current_state & 0xF;
  {
    kernel::LockGuard hold(orvLocks.interrupt);
    orvPowerSetPerfState(state, PerfWait::kBoth, kChangeTimeoutUs);
    orvPowerModelUpdate(2);
  }
  power->state_ticks[old] += power->change_start - power->accounted;
  power->accounted = power->change_end;
  OrvStatsAdd(kStatsStateChange, {1, power->limit_results[4], power->current_state,
                                  power->budget_filter, orvNow().count()});
  wire::GfxControlRecord& control = *orvHost.control;
  base::WriteOnce(control.lowest_state, std::min(base::ReadOnce(control.lowest_state), state));
  base::WriteOnce(control.current_state, state);
  Barrier();
  if (TraceOn(thermal::kTracePowerClass)) gpu_trace(kTraceStateChange, state, old);
}

void orvPowerHandshakesInit() {
  MRL_semaphore_init(&sleep_handshake);
  MRL_semaphore_init(&wake_handshake);
}

void orvPowerSleepHandshakeReset() { (void)MRL_semaphore_try(&sleep_handshake); }
void orvPowerSleepHandshakeSignal() { (void)MRL_semaphore_signal(&sleep_handshake); }
void orvPowerSleepHandshakeWait() { MRL_semaphore_wait(&sleep_handshake); }
void orvPowerWakeHandshake() { MRL_semaphore_signal(&wake_handshake); }

void orvEnergyAccumulate() {
  const wire::GpuPowerRecord* power = orvPowerRecord();
  if (power == nullptr || power->current_state == 0) return;
  AccumulateInto(power->current_state);
  orvEnergyBaselinesTake();
}

void orvCounterSnapshot() {
  const Registers window = Window(wire::Window::kPower);
  window.modify32(power_regs::kEventControl, power_regs::kEventMode, 0);
  orvPowerCounters.current =
      window.ReadSplit64(wire::power_regs::kCounterA, wire::power_regs::kCounterA + 4);
  orvPowerCounters.previous =
      window.ReadSplit64(wire::power_regs::kCounterB, wire::power_regs::kCounterB + 4);
}

void orvPowerReportOff() {
  if (!orvPower.gating || !orvPower.enabled) return;
  if (MRL_semaphore_signal(&sleep_handshake) == MRL_ST_NOTHING_WOKEN) {
    if (TraceOn(thermal::kTracePowerClass)) gpu_trace(kTraceHoldArmed, 0);
    orvPowerTimerArm(PowerTimer::kHoldRelease, orvPower.hold_release);
    return;
  }
  MRL_semaphore_wait(&wake_handshake);
}

}  // namespace gpufw
