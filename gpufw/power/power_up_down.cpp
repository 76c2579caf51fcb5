// Power-up and power-down of the power-state machine, and the application of the limit that
// the selection chose: one state, dithering between two, or duty-cycled power gating.
#include <algorithm>
#include <atomic>

#include "base/arithmetic.h"
#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/irq/irq.h"
#include "gpufw/link.h"
#include "gpufw/power.h"
#include "gpufw/power/controllers.h"
#include "gpufw/power/perf_state.h"
#include "gpufw/power/power_model.h"
#include "gpufw/power/power_settings.h"
#include "gpufw/power/power_state.h"
#include "gpufw/power/power_timers.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"
#include "gpufw/wire/power_registers.h"
#include "gpufw/work.h"
#include "hal/cpu.h"
#include "kernel/abort.h"
#include "kernel/core/lock.h"
#include "kernel/interrupts.h"

namespace gpufw {
namespace {

constexpr uint32_t kPowerUpTimeoutUs = 1000, kPowerDownTimeoutUs = 1000;
constexpr uint32_t kTraceStateChange = 512, kTracePowerDown = 520;
constexpr uint32_t kStatsOffTime = 2, kStatsOnTime = 3, kStatsStateChange = 11;
constexpr uint64_t kStopContextsCommand = 0x1F7377;

void Barrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

// A period of 0 ms counts as 1 ms, so the result is not 0. A period of 10 ms gives 240,000 ticks.
uint64_t PeriodTicks(const wire::GpuPowerRecord& power) {
  return uint64_t{std::max<uint32_t>(power.period_ms, 1)} * kTicksPerMs;
}
base::Micros TicksToMicros(uint64_t ticks) { return base::Micros(ticks / base::kTicksPerMicro); }

/// The state in force after power-up, read under the interrupt lock.
void ReadStateInForce(wire::GpuPowerRecord& power) {
  kernel::LockGuard hold(orvLocks.interrupt);
  power.current_state = orvStateInForce();
}

// Needs the state in force to have been read already, since it goes to the host here. The off time
// is measured from the stamp that orvPowerDown left.
void PublishPowerUp(wire::GpuPowerRecord& power, uint64_t now) {
  const uint64_t off = now - power.power_down_time;
  power.power_up_time = now;
  base::WriteOnce(orvHost.control->current_state, power.current_state);
  Barrier();
  if (TraceOn(thermal::kTracePowerClass))
    gpu_trace(kTraceStateChange, power.current_state, 0, off >> 32, off & 0xFFFFFFFF);
  OrvStatsAdd(kStatsOffTime, {off});
  OrvStatsAdd(kStatsStateChange, {power.mode == 2, power.limit_results[4], power.current_state,
                                  power.budget_filter, now});
}

// The first power-up founds the tick grid at the current time. Setting started makes later
// power-ups resume or catch up with this grid instead of founding a new one.
void StartTicks(wire::GpuPowerRecord& power, uint64_t now) {
  power.previous_tick = now;
  power.current_tick = now;
  power.next_tick = now + PeriodTicks(power);
  power.accounted = now;
  power.residency_on = 1;
  power.busy_since = power.power_up_time;
  power.idle_since = 0;
  power.busy_total = 0;
  power.gpu_idle = 0;
  power.started = 1;
  // Running, as the transitions have it: the report of the start left "powered down", in which a
  // power-down would be ignored until the first tick.
  power.state = power_state::kRunning;
  // No selection has run yet: a power-up within this first period keeps the state in force.
  if (power.low_state == 0 && power.high_state == 0) {
    power.low_state = power.current_state;
    power.high_state = power.current_state;
  }
  orvPowerTimerArm(PowerTimer::kTick, TicksToMicros(PeriodTicks(power)));
}

/// A power-up within the period that was running when the GPU went off.
void ResumePeriod(wire::GpuPowerRecord& power, uint64_t now) {
  // The idle stretch ends with this power-up. The busy time gathered earlier in the period stays
  // in busy_total.
  if (power.gpu_idle != 0) {
    power.busy_since = now;
    power.gpu_idle = 0;
  }
  switch (power.mode) {
    case 0:
      power.state = power_state::kRunning;
      break;
    case 2:
      // The GPU is back from the off part of the duty cycle, so the rest of the period runs in the
      // high state.
      power.selector = 1;
      power.state = power_state::kRunning;
      break;
    case 1:
      // Still in the low part: the dither timer gets only what is left of it. If the low part ran
      // out while the GPU was off, the high state is selected at once.
      if (now < power.low_part_end) {
        orvPowerTimerArm(PowerTimer::kDither, TicksToMicros(power.low_part_end - now));
        power.state = power_state::kDithering;
      } else {
        power.selector = 1;
        power.last_switch = now;
        power.state = power_state::kRunning;
      }
      break;
    default:
      MRL_abort("%s: !!! Fatal Error: %s", "orvPowerHandlePowerUp", "Unknown Power state mode!");
  }
  // The power-up brought the GPU up in state 1, so the selected state may still have to be set.
  orvSelectedStateApply(power);
}

/// A power-up one or more whole periods after the current tick started: one full tick, then the
/// idle periods, and the tick grid moves on.
void CatchUp(wire::GpuPowerRecord& power, uint64_t now, uint64_t periods) {
  const uint64_t period = PeriodTicks(power);
  // Kept because current_tick first moves by a single period for the accounting steps, while the
  // final grid is worked out from the original start.
  const uint64_t start = power.current_tick;
  power.previous_tick = power.current_tick;
  power.current_tick = power.current_tick + period;
  power.period_ticks = static_cast<uint32_t>(period);
  orvAverageFrequency(power);
  orvPowerRecordBegin(power);
  orvUtilisationStep(power);
  orvMinimumPerformance(power);
  orvFrequencyCheck(power);
  orvPowerEstimate(power, power.period_ticks);
  orvPowerLimitStep(power, 1);
  orvAveragedPowerStep(power, 1);
  orvThermalUpdate(power);
  orvPowerRecordEnd(power);
  // Cleared only after orvAverageFrequency has used the time spent in each state.
  for (uint64_t& ticks : power.state_ticks) ticks = 0;
  if (power.gpu_idle != 0) {
    power.busy_since = now;
    power.gpu_idle = 0;
  }
  // The steps above accounted for the first period, and the caller makes sure that there is at
  // least one.
  const uint64_t idle = periods - 1;
  if (idle > 0) {
    // The assignment below takes the place of orvPowerRecordEnd. With 3 idle periods, a sequence
    // of 11 becomes 12 + 6 - 2 = 16, which is 6 above the 10 before the update.
    orvPowerRecordBegin(power);
    orvIdleCatchUp(power, static_cast<uint32_t>(std::min<uint64_t>(idle, UINT32_MAX)));
    // The sequence moves by 2 for each idle period, staying even.
    power.sequence = (power.sequence | 1) + 1 + static_cast<uint32_t>(2 * idle - 2);
  }
  // The grid moves by whole periods and is not restarted at the present time. With 10 ms periods
  // and a power-up 37 ms after the start, periods is 3: the current tick lies at 30 ms and the
  // next at 40 ms.
  power.current_tick = start + periods * period;
  power.previous_tick = power.current_tick - period;
  power.next_tick = power.current_tick + period;
  // Selected and applied after the grid has moved, because orvLimitApply measures the low and off
  // parts from current_tick.
  orvLimitSelect(power);
  orvLimitApply(power);
}

/// Stops every context and waits until the GPU has; the wait ends early on recovery, or with the
/// alternative test on a halt request or a fault.
void orvContextsStop() {
  const Registers gpu = Gpu();
  gpu.write64(wire::regs::kContextCommand, kStopContextsCommand);
  while (wire::regs::kContextBusy.in(gpu.read64(wire::regs::kContextStatus))) {
    // The setting replaces the recovery test and does not add to it: only one of the two branches
    // is looked at.
    if (orvPower.alternative_stop_test) {
      const auto* fault = HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
      if (fault != nullptr && base::ReadOnce(fault->halt_request) != 0) return;
      if ((gpu.read64(wire::irq_regs::kStatus) & orvFaultBits()) != 0) return;
    } else if (RecoveryPending()) {
      return;
    }
    hal::relax();
  }
}

}  // namespace

void orvResidencyCredit(wire::GpuPowerRecord& power) {
  if (power.residency_on == 0) return;
  // Only the low 32 bits of the time are kept, which wrap after about 179 s at 24,000 ticks per
  // ms.
  const auto now = static_cast<uint32_t>(orvNow().count());
  power.residency[power.current_state & 0xF] += now - power.residency_stamp;
  power.residency_stamp = now;
}

void orvSelectedStateApply(wire::GpuPowerRecord& power) {
  const uint32_t selected = power.selector != 0 ? power.high_state : power.low_state;
  if (selected == power.current_state) return;
  // The credit goes to current_state, so it must come before the change.
  orvResidencyCredit(power);
  orvPowerChangePerfState(selected);
}

void orvPowerHandlePowerUp(wire::GpuPowerRecord& power) {
  // The GPU is already up. Only the interrupt thread is told again; the tick grid and the counters
  // stay as they are.
  if (power.current_state != 0) {
    orvThreads.interrupt.Post(interrupt_bit::kModeBusy);
    return;
  }
  // Comes before the GPU is switched on: a report left over from the last power-down would let the
  // next sleep go on while the GPU is running.
  orvPowerSleepHandshakeReset();
  if (orvPower.enabled) {
    orvPowerSetPerfState(1, PerfWait::kBoth, kPowerUpTimeoutUs);
  } else {
    // Without power management the state is only noted, which is enough for a repeated power-up to
    // take the early return above.
    power.current_state = 1;
  }
  orvThreads.interrupt.Post(interrupt_bit::kModeBusy);
  if (!orvPower.enabled) return;
  ReadStateInForce(power);
  uint64_t now = 0;
  {
    // Interrupts are masked so that the time stamp and the energy baselines belong to the same
    // moment.
    kernel::InterruptsMasked masked;
    now = orvNow().count();
    orvEnergyBaselinesTake();
  }
  PublishPowerUp(power, now);
  orvPowerModelUpdate(1);
  orvThermalSensorsProgram(power);
  if (power.started == 0) {
    StartTicks(power, now);
  } else {
    // Whole periods since the current tick started, rounded down: with 10 ms periods, 9 ms gives 0
    // and resumes the period, while 37 ms gives 3 and catches up.
    const uint64_t periods =
        (now - power.current_tick) / kTicksPerMs / std::max<uint32_t>(power.period_ms, 1);
    // The time off is credited to no state.
    power.residency_on = 0;
    // While residency_on is 0 orvResidencyCredit adds nothing, so the stamp can move past the off
    // time without that time being booked.
    power.residency_stamp = static_cast<uint32_t>(now);
    power.accounted = now;
    power.residency_on = 1;
    if (periods < 1) {
      ResumePeriod(power, now);
    } else {
      CatchUp(power, now, periods);
    }
    // Read after both branches, since CatchUp moves next_tick. A resumed period keeps its old
    // deadline, and one that has already passed arms the timer with 0.
    const uint64_t deadline = power.next_tick;
    orvPowerTimerArm(PowerTimer::kTick, TicksToMicros(deadline > now ? deadline - now : 0));
  }
  power.power_ups = power.power_ups + 1;
}

void orvPowerDown(wire::GpuPowerRecord& power, bool immediate) {
  // An earlier call has already powered the GPU down and put off the report, so only the report is
  // left to make.
  if (immediate && power.state == power_state::kDeferred) {
    power.state = power_state::kDown;
    orvPowerReportOff();
    return;
  }
  // Only the off part of a duty cycle is deferred: the GPU still goes off now, but the report is
  // held back and the off-delay timer is armed for off_delay ticks.
  const bool deferred = !immediate && power.mode == 2 && power.state == power_state::kDutyRequested;
  const uint32_t delay = deferred ? power.off_delay : 0;
  power.state = deferred ? power_state::kDeferred : power_state::kDown;
  orvThreads.interrupt.Post(interrupt_bit::kModeIdleRequest);
  if (immediate && base::ReadOnce(orvHost.control->immediate_request) != 0)
    base::WriteOnce(orvHost.control->immediate_request, 0u);
  orvSamplingPowerDown();
  const uint64_t off_before = power.power_down_time;
  orvResidencyCredit(power);
  const uint64_t now = orvNow().count();
  power.power_down_time = now;
  // gpu_idle guards against adding the same busy stretch twice when the GPU was already idle
  // before this power-down.
  if (power.gpu_idle == 0) {
    power.idle_since = now;
    power.busy_total = static_cast<uint32_t>(power.busy_total + (now - power.busy_since));
    power.gpu_idle = 1;
  }
  if (power.power_management != 0 && orvPower.enabled) orvCounterSnapshot();
  // The contexts must have stopped before state 0 takes the power away.
  orvContextsStop();
  base::WriteOnce(orvHost.control->current_state, 0u);
  Barrier();
  OrvStatsAdd(kStatsOnTime, {power.power_down_time - power.power_up_time});
  if (TraceOn(thermal::kTracePowerClass)) gpu_trace(kTraceStateChange, 0, power.current_state);
  orvPowerTimerCancel(PowerTimer::kTick);
  // Taken before the change, so that the time up to change_start can still be booked to the state
  // that was in force.
  const uint32_t old = power.current_state & 0xF;
  orvPowerSetPerfState(0, PerfWait::kAfter, kPowerDownTimeoutUs);
  power.state_ticks[old] += power.change_start - power.accounted;
  OrvStatsAdd(kStatsStateChange,
              {!immediate, power.limit_results[4], power.current_state, power.budget_filter, now});
  if (deferred) {
    orvPowerTimerArm(PowerTimer::kOffDelay, TicksToMicros(delay));
  } else {
    orvPowerTimerCancel(PowerTimer::kDither);
    orvPowerReportOff();
  }
  if (TraceOn(thermal::kTracePowerClass)) gpu_trace(kTracePowerDown, power.state);
  // With this setting the next off time is measured from the earlier power-down, and the state
  // reads running whatever was chosen above.
  if (orvPower.timing_restore) {
    power.power_down_time = off_before;
    power.state = power_state::kRunning;
  }
}

// A shorter path than orvPowerDown: it neither stops the contexts nor touches the timers or the
// state field. It switches off, books the old state's time and tells the host.
void orvPowerDownForRecovery() {
  wire::GpuPowerRecord* power = orvPowerRecord();
  if (power == nullptr) return;
  const uint32_t old = power->current_state & 0xF;
  orvPowerSetPerfState(0, PerfWait::kAfter, kPowerDownTimeoutUs);
  power->state_ticks[old] += power->change_start - power->accounted;
  base::WriteOnce(orvHost.control->current_state, 0u);
  // The GPU is off now: the next work powers it up again. Without this a recovery that the host
  // did not pair with a reset of the threads left the word saying up, and no work ran again.
  orvBackgroundPower = background_power::kDown;
}

void orvLimitApply(wire::GpuPowerRecord& power) {
  const uint64_t now = orvNow().count();
  const uint64_t period = PeriodTicks(power);
  switch (power.mode) {
    case 0:
      orvSelectedStateApply(power);
      break;
    case 1: {
      // The last two digits of the limit are the high state's share in percent. A limit of 340
      // gives 0.4, so with a 10 ms period the low part ends 6 ms after the tick.
      const float g = static_cast<float>(power.limit % 100) / 100;
      power.high_fraction = g;
      power.low_part_end = power.current_tick + base::SaturateCast<uint64_t>((1 - g) * period);
      if (now < power.low_part_end) {
        power.state = power_state::kDithering;
        orvPowerTimerArm(PowerTimer::kDither, TicksToMicros(power.low_part_end - now));
      } else {
        power.selector = 1;
      }
      orvSelectedStateApply(power);
      break;
    }
    case 2: {
      // Here the whole limit is the share of time on: 70 with a 10 ms period leaves 3 ms off,
      // unless the host fixed the off time.
      const float g = static_cast<float>(power.limit) / 100;
      power.high_fraction = g;
      const uint32_t fixed_us = orvPower.fixed_off_us;
      const uint64_t off = fixed_us != 0 ? uint64_t{fixed_us} * base::kTicksPerMicro
                                         : base::SaturateCast<uint64_t>((1 - g) * period);
      const uint64_t elapsed = now - power.current_tick;
      uint64_t delay = off;
      if (elapsed < off) {
        // The off part counts from the tick, so only the rest remains: 3 ms off with 1 ms gone
        // leaves 2 ms.
        delay = off - elapsed;
      } else {
        power.state = power_state::kRunning;
        power.selector = 1;
      }
      power.off_delay = static_cast<uint32_t>(std::min<uint64_t>(delay, UINT32_MAX));
      // One request at a time; PowerDownWhenIdle clears the flag. off_delay has been refreshed by
      // now, so a request still pending uses the new value.
      if (power.duty_requested != 0) return;
      power.duty_requested = 1;
      power.duty_requested_at = power.current_tick;
      // PowerDownWhenIdle and orvPowerDown both test for this state; without it the power-down
      // would be neither started there nor deferred.
      power.state = power_state::kDutyRequested;
      orvThreads.interrupt.Post(interrupt_bit::kModeQuiesce);
      orvThreads.background.Post(background_event::kQuiesce);
      break;
    }
    default:
      break;
  }
}

}  // namespace gpufw
