// The performance controllers of each sampling period. Each writes its results into the power
// record; the limit selection then picks from their limits.
#include "gpufw/power/controllers.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "gpufw/access.h"
#include "gpufw/power.h"
#include "gpufw/power/controller_step.h"
#include "gpufw/power/perf_state.h"
#include "gpufw/power/power_settings.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"
#include "gpufw/wire/power_registers.h"

namespace gpufw {
namespace {

using wire::GfxControllerBlock;
using wire::GpuPowerRecord;

using wire::estimator_regs::kEnergyCounters;
constexpr uint32_t kTraceEstimate = 514, kTraceAveraged = 521, kTraceMinimum = 533,
                   kTraceFrequency = 531, kTracePowerLimit = 535, kTraceThermalIn = 525,
                   kTraceThermalOut = 526;
constexpr uint32_t kStatsEstimate = 0, kStatsAveraged = 9, kStatsFrequency = 13;
constexpr uint32_t kMaxFilters = 5, kSlots = 12;
constexpr uint32_t kIdleThermalInput = 3000;  // 30 °C in hundredths

constinit uint64_t last_energy[2] = {};

bool Traced() { return TraceOn(thermal::kTracePowerClass); }
wire::GfxControlRecord& Control() { return *orvHost.control; }

/// Takes a flag word of the host's: true once when it was set.
bool TakeRequest(uint32_t& word) {
  if (base::ReadOnce(word) == 0) return false;
  base::WriteOnce(word, 0u);
  return true;
}

/// Moves the residency of states 1..N into the accumulator slot in use.
uint32_t& Slot(GpuPowerRecord& power) {
  return power.residency_slots[std::min(power.residency_slot, kSlots - 1)];
}

/// alpha (w - 1) / w and gain 1 / w of a window of w periods; a window of 0 counts as 1.
void Window(uint32_t w, float& alpha, float& gain, int32_t& max_steps) {
  const float width = static_cast<float>(std::max<uint32_t>(w, 1));
  alpha = (width - 1) / width;
  gain = 1 / width;
  max_steps = static_cast<int32_t>(std::min<uint32_t>(4 * std::max<uint32_t>(w, 1), INT32_MAX));
}

void AveragedReload(GpuPowerRecord& power) {
  const wire::GfxControlRecord& control = Control();
  power.filter_count = std::min(control.filter_count, kMaxFilters);
  for (uint32_t k = 0; k < power.filter_count; ++k) {
    wire::GfxAveragingFilter& filter = power.filters[k];
    filter.value = 0;
    filter.limit = control.filters[k].limit;
    filter.threshold = control.filters[k].threshold;
    Window(control.filters[k].window, filter.alpha, filter.gain, filter.max_steps);
  }
  power.smoother_value = 0;
  Window(control.smoother_window, power.smoother_alpha, power.smoother_gain,
         power.smoother_max_steps);
  GfxControllerBlock& final_stage = power.averaged;
  Window(control.final_window, final_stage.alpha, final_stage.gain, final_stage.max_steps);
  final_stage.integral_gain = control.final_integral_gain;
  final_stage.proportional_gain = control.final_proportional_gain;
  final_stage.floor = control.final_floor;
  final_stage.filtered = 0;
  final_stage.target = power.default_budget;
  power.host_budget = power.default_budget;
}

int32_t Steps(uint32_t n, int32_t max_steps) {
  return std::min<int32_t>(static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX)), max_steps);
}

/// The hottest valid reading of the controller's sensors, else the die temperature; °C.
float HottestTemperature(const GpuPowerRecord& power) {
  const uint32_t mask =
      thermal::SensorMask(power.controller_sensors) & thermal::SensorMask(power.enabled_sensors);
  float hottest = -1;
  for (uint32_t t = 0; t < GpuPowerRecord::kSensors; ++t) {
    if ((mask >> t & 1) == 0) continue;
    const uint32_t word =
        gpufw::Window(wire::kSensorWindow)
            .read32(wire::sensor_regs::Sensor(t, wire::sensor_regs::kTemperature));
    if (!wire::sensor_regs::kValid.in(word)) continue;
    hottest = std::max(hottest, wire::sensor_regs::kTemperatureValue.in(word) / 64.0f);
  }
  if (hottest >= 0) return hottest;
  return (gpufw::Window(wire::kTemperatureWindow).read32(0) & 0x7FFF) / 64.0f;
}

/// Arms alarm 0 of the controller's sensors at its target less its offset.
void ThermalAlarmsArm(const GpuPowerRecord& power, bool with_threshold) {
  namespace sensor_regs = wire::sensor_regs;
  const Registers sensors = gpufw::Window(wire::kSensorWindow);
  const uint32_t degrees =
      (power.thermal.target - static_cast<uint32_t>(power.thermal.target_offset)) / 100;
  const uint32_t mask = thermal::SensorMask(power.controller_sensors);
  for (uint32_t t = 0; t < GpuPowerRecord::kSensors; ++t) {
    if ((mask >> t & 1) == 0) continue;
    if (with_threshold) {
      sensors.write32(sensor_regs::Sensor(t, sensor_regs::kAlarmAcknowledge), 0x1000000);
      sensors.write32(sensor_regs::Sensor(t, sensor_regs::Threshold(0)), degrees);
    }
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::kCommand), 0x1000000);
  }
}

}  // namespace

void orvThermalStep(GfxControllerBlock& block, uint32_t steps, float input) {
  orvControllerStep(block, steps, input, LimitMapping::kPowerTable);
}

void orvPowerEstimate(GpuPowerRecord& power, uint32_t period_ticks) {
  uint64_t value = 0;
  if (power.power_management != 0 && orvPower.enabled) {
    for (uint32_t s = 1; s <= orvPower.states; ++s) {
      Slot(power) += power.residency[s];
      power.residency[s] = 0;
    }
    const Registers gpu = Gpu();
    uint64_t d = 0;
    for (uint32_t i = 0; i < 2; ++i) {
      const uint64_t now = gpu.ReadSplit64(kEnergyCounters[i], kEnergyCounters[i] + 4);
      d += now - last_energy[i];
      last_energy[i] = now;
    }
    power.estimate = static_cast<uint32_t>(base::DivideOrZero(d * 240, uint64_t{period_ticks}));
    power.energy = power.energy + static_cast<float>(d) / 100000;
    value = 10 * d;
  } else {
    float sum = 0;
    for (uint32_t s = 1; s <= orvPower.states; ++s) {
      sum += power.power_weights[s] * static_cast<float>(power.residency[s]);
      Slot(power) += power.residency[s];
      power.residency[s] = 0;
    }
    value = base::SaturateCast<uint64_t>(sum / 24);
    power.energy = power.energy + static_cast<float>(value) / 1000000;
    power.estimate = period_ticks != 0 ? base::SaturateCast<uint32_t>(sum / period_ticks) : 0;
  }
  OrvStatsAdd(kStatsEstimate, {value});
  power.energy_total = power.energy_total + value;
  Control().energy_total = power.energy_total;
  if (Traced())
    gpu_trace(kTraceEstimate, 0, base::SaturateCast<uint64_t>(float{power.energy}),
              period_ticks / 24, value);
}

void orvFrequencyCheck(GpuPowerRecord& power) {
  const uint64_t measured =
      base::DivideOrZero(orvEnergy.cycles_delta * 24, orvEnergy.reference_delta);
  if (Traced())
    gpu_trace(kTraceFrequency, static_cast<uint32_t>(measured),
              base::SaturateCast<uint64_t>(float{power.average_frequency}));
  const auto share = [&](uint32_t state) {
    return base::DivideOrZero(uint64_t{orvEnergy.residency[state & 0xF].load()} * 10000,
                              uint64_t{power.period_ticks});
  };
  const uint32_t low = std::max<uint32_t>(power.low_state, 1);
  OrvStatsAdd(kStatsFrequency, {low, share(low), power.high_state, share(power.high_state)});
  orvEnergy.cycles_delta = 0;
  orvEnergy.reference_delta = 0;
  for (auto& state : orvEnergy.residency) state = 0;
  const uint32_t high = std::min<uint32_t>(power.high_state, 15);
  power.frequency_limit = high <= 1 || orvPower.frequencies[high - 1] < measured
                              ? 100 * orvPower.states
                              : 100 * (high - 1);
}

void orvPowerLimitStep(GpuPowerRecord& power, uint32_t steps) {
  GfxControllerBlock& block = power.power_limit;
  wire::GfxControlRecord& control = Control();
  if (TakeRequest(control.power_limit_reload)) {
    block.target = control.power_limit_target;
    block.proportional_gain = control.power_limit_proportional_gain;
    block.integral_gain = control.power_limit_integral_gain;
    block.override_output = control.power_limit_override;
    block.fixed_limit = control.power_limit_fixed;
  }
  orvControllerStep(block, steps, static_cast<float>(power.estimate), LimitMapping::kPowerTable);
  if (Traced())
    gpu_trace(kTracePowerLimit, block.target, base::SaturateCast<uint64_t>(block.filtered),
              block.limit);
}

void orvAveragedPowerStep(GpuPowerRecord& power, uint32_t steps) {
  if (power.averaged_enable == 0) return;
  wire::GfxControlRecord& control = Control();
  if (TakeRequest(control.averaged_reload)) AveragedReload(power);
  const float estimate = static_cast<float>(power.estimate);
  uint32_t budget = power.default_budget;
  power.budget_filter = 0;
  power.host_budget = control.averaged_budget;
  const uint32_t count = std::min(power.filter_count, kMaxFilters);
  for (uint32_t k = 0; k < count; ++k) {
    wire::GfxAveragingFilter& filter = power.filters[k];
    filter.value = orvFilterSteps(filter.value, filter.alpha, filter.gain, estimate,
                                  Steps(steps, filter.max_steps));
    if (base::SaturateCast<uint32_t>(filter.value) > filter.threshold && filter.limit < budget) {
      budget = filter.limit;
      power.budget_filter = k + 1;
    }
  }
  power.filtered_budget = budget;
  budget = std::min(budget, power.host_budget);
  power.smoother_value =
      orvFilterSteps(power.smoother_value, power.smoother_alpha, power.smoother_gain,
                     static_cast<float>(budget), Steps(steps, power.smoother_max_steps));
  GfxControllerBlock& final_stage = power.averaged;
  final_stage.target = control.averaged_target_override != 0
                           ? base::SaturateCast<uint32_t>(control.averaged_target_override)
                           : base::SaturateCast<uint32_t>(power.smoother_value);
  final_stage.fixed_limit = control.averaged_fixed_limit;
  orvControllerStep(final_stage, steps, estimate, LimitMapping::kPowerTable);
  control.averaged_power = base::SaturateCast<uint32_t>(final_stage.filtered);
  OrvStatsAdd(kStatsAveraged, {base::SaturateCast<uint64_t>(power.filters[0].value),
                               base::SaturateCast<uint64_t>(power.filters[1].value),
                               base::SaturateCast<uint64_t>(power.filters[2].value),
                               base::SaturateCast<uint64_t>(power.filters[3].value),
                               base::SaturateCast<uint64_t>(power.filters[4].value),
                               base::SaturateCast<uint64_t>(final_stage.filtered)});
  if (Traced()) gpu_trace(kTraceAveraged, final_stage.limit, budget);
}

void orvUtilisationStep(GpuPowerRecord& power) {
  GfxControllerBlock& block = power.utilisation;
  const wire::GfxControlRecord& control = Control();
  block.target =
      control.utilisation_target != 0 ? control.utilisation_target : power.utilisation_default;
  block.fixed_limit = control.utilisation_fixed;
  const uint32_t period = power.period_ticks;
  uint32_t busy = 0;
  if (power.gpu_idle != 0) {
    busy = power.busy_total;
    power.idle_since = power.current_tick;
  } else {
    busy = static_cast<uint32_t>(power.busy_total + power.current_tick - power.busy_since);
    power.busy_since = power.current_tick;
  }
  const uint32_t d = std::min<uint32_t>(base::DivideOrZero(busy * 100u, period), 100);
  power.busy_total = 0;
  if (d <= power.utilisation_default && block.limit <= block.base) {
    block.last_input = d;
    block.error = block.integrator = block.output = 0;
    block.filtered = static_cast<float>(block.target);
  } else if (power.limit_results[0] != 0) {
    // Raised by the floor: a step that would lower the output is not taken.
    GfxControllerBlock next = block;
    orvControllerStep(next, 1, static_cast<float>(d), LimitMapping::kLinear);
    if (next.output < block.output) return;
    block = next;
  } else {
    orvControllerStep(block, 1, static_cast<float>(d), LimitMapping::kLinear);
  }
  block.limit = orvControllerLimit(block, LimitMapping::kLinear);
}

void orvMinimumPerformance(GpuPowerRecord& power) {
  power.minimum_input = Control().minimum_input;
  power.minimum_fixed = Control().minimum_fixed;
  if (power.minimum_fixed != 0) {
    power.minimum_limit = power.minimum_fixed;
  } else {
    const float f = power.minimum_divisor != 0
                        ? static_cast<float>(power.minimum_input) / power.minimum_divisor *
                              static_cast<float>(power.minimum_multiplier)
                        : 0;
    float limit = static_cast<float>(orvTableLimit(orvPower.frequencies, orvPower.states, f));
    limit = std::min(std::max(limit, power.minimum_floor), power.minimum_ceiling);
    power.minimum_limit = base::SaturateCast<uint32_t>(limit);
  }
  if (Traced()) gpu_trace(kTraceMinimum, power.minimum_limit, power.minimum_input);
}

void orvThermalUpdate(GpuPowerRecord& power) {
  if (thermal::SensorMask(power.controller_sensors) == 0) return;
  GfxControllerBlock& block = power.thermal;
  wire::GfxControlRecord& control = Control();
  if (TakeRequest(control.thermal_reload)) {
    block.target = control.thermal_target;
    power.thermal_release = control.thermal_release;
    block.target_offset = control.thermal_offset;
    block.proportional_gain = control.thermal_proportional_gain;
    block.integral_gain = control.thermal_integral_gain;
    block.override_output = control.thermal_override;
    block.fixed_limit = control.thermal_fixed;
    ThermalAlarmsArm(power, true);
  }
  const uint32_t t = base::SaturateCast<uint32_t>(HottestTemperature(power) * 100);
  if (power.thermal_controller_active == 0) {
    if (t < block.target) return;
    power.thermal_controller_active = 1;
  }
  if (Traced()) gpu_trace(kTraceThermalIn, t, block.limit);
  orvThermalStep(block, 1, static_cast<float>(t));
  if (Traced()) gpu_trace(kTraceThermalOut, t, block.limit);
  if (t < power.thermal_release && block.integrator == 0 && block.output == 0) {
    power.thermal_controller_active = 0;
    ThermalAlarmsArm(power, false);
  }
}

void orvIdleCatchUp(GpuPowerRecord& power, uint32_t periods) {
  power.estimate = 0;
  if (power.averaged_enable == 0) {
    GfxControllerBlock& host_run = power.host_run;
    host_run.filtered = orvFilterSteps(host_run.filtered, host_run.alpha, host_run.gain, 0,
                                       Steps(periods, host_run.max_steps));
    host_run.limit = orvControllerLimit(host_run, LimitMapping::kLinear);
  }
  orvPowerLimitStep(power, periods);
  orvAveragedPowerStep(power, periods);
  GfxControllerBlock& utilisation = power.utilisation;
  utilisation.last_input = 0;
  if (periods > 5) {
    utilisation.error = utilisation.integrator = utilisation.output = 0;
    utilisation.filtered = static_cast<float>(utilisation.target);
    utilisation.limit = orvControllerLimit(utilisation, LimitMapping::kLinear);
  }
  if (power.thermal_controller_active != 0)
    orvThermalStep(power.thermal, periods, kIdleThermalInput);
}

}  // namespace gpufw
