// The sampling tick: once a period the record's accounts close, the controllers run and the
// limit they select is applied. The tick runs only while the GPU is powered.
#include <algorithm>
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/power.h"
#include "gpufw/power/controllers.h"
#include "gpufw/power/perf_state.h"
#include "gpufw/power/power_model.h"
#include "gpufw/power/power_settings.h"
#include "gpufw/power/power_state.h"
#include "gpufw/power/power_timers.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"
#include "kernel/arch/cache.h"
#include "kernel/interrupts.h"

namespace gpufw {
namespace {

constexpr uint32_t kTraceTick = 520, kTraceLimit = 527;

bool Fatal() {
  const auto* fault = HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
  return fault != nullptr && base::ReadOnce(fault->state) == wire::GfxFaultRecord::kHalted;
}

void CleanRecord(wire::GpuPowerRecord& power) { MRL_cache_clean(&power, sizeof power); }

}  // namespace

void orvAverageFrequency(wire::GpuPowerRecord& power) {
  uint32_t total = 0;
  for (uint32_t s = 1; s <= orvPower.states; ++s)
    total += static_cast<uint32_t>(power.state_ticks[s]);
  float average = 0;
  // With no time in any powered state the period has no average: it reads 0.
  if (total != 0) {
    for (uint32_t s = 1; s <= orvPower.states; ++s)
      average += static_cast<float>(power.state_ticks[s]) / static_cast<float>(total) *
                 static_cast<float>(orvPower.frequencies[s]);
  }
  power.average_frequency = average;
}

void orvPowerTick(wire::GpuPowerRecord& power) {
  if (!orvPowerTimerTake(PowerTimer::kTick)) return;
  if (Fatal() || !orvPower.enabled) return;
  uint64_t now = 0;
  {
    kernel::InterruptsMasked masked;
    now = orvNow().count();
    orvEnergyAccumulate();
  }
  power.previous_tick = power.current_tick;
  power.current_tick = now;
  orvPowerRecordBegin(power);
  power.period_ticks = static_cast<uint32_t>(now - power.previous_tick);
  power.state_ticks[power.current_state & 0xF] += now - power.accounted;
  orvAverageFrequency(power);
  for (uint32_t s = 0; s <= orvPower.states; ++s) power.state_ticks[s] = 0;
  power.accounted = now;
  orvResidencyCredit(power);

  orvFrequencyCheck(power);
  orvThermalSensorsRead(power);
  orvPowerEstimate(power, power.period_ticks);
  orvPowerLimitStep(power, 1);
  orvAveragedPowerStep(power, 1);
  orvUtilisationStep(power);
  orvMinimumPerformance(power);
  orvThermalUpdate(power);
  if (TraceOn(thermal::kTracePowerClass)) gpu_trace(kTraceTick, power.limit);
  CleanRecord(power);

  power.next_tick =
      power.current_tick + uint64_t{std::max<uint32_t>(power.period_ms, 1)} * kTicksPerMs;
  orvPowerModelUpdate(3);
  orvLimitSelect(power);
  if (TraceOn(thermal::kTracePowerClass)) gpu_trace(kTraceLimit, power.limit, power.mode);
  orvPowerRecordEnd(power);
  orvLimitApply(power);
  orvPowerTimerArm(PowerTimer::kTick, base::Milliseconds(std::max<uint32_t>(power.period_ms, 1)));
}

}  // namespace gpufw
