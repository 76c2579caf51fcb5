// The selection of the performance limit: the demand of the utilisation controller or the
// minimum-performance floor, under the lowest of the caps. A tie between caps goes to the later.
#include <algorithm>

#include "gpufw/access.h"
#include "gpufw/power/controllers.h"
#include "gpufw/power/power_settings.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"

namespace gpufw {
namespace {

/// Reasons of the selection.
enum Reason : uint32_t {
  kUtilisation = 0,
  kHostRun = 1,
  kAveraged = 2,
  kThermal = 3,
  kFrequency = 4,
  kHostCapB = 6,
  kHostCapA = 7,
  kPowerLimit = 8,
  kMinimum = 9,
};
constexpr uint32_t kTraceHostCaps = 522;

struct Choice {
  uint32_t reason;
  uint32_t value;
  void AtOrBelow(uint32_t other_reason, uint32_t other) {
    if (other <= value) *this = {other_reason, other};
  }
};

}  // namespace

void orvLimitSelect(wire::GpuPowerRecord& power) {
  Choice demand{kUtilisation, power.utilisation.limit};
  if (demand.value < power.minimum_limit) demand = {kMinimum, power.minimum_limit};
  power.limit_results[0] = demand.reason;
  power.limit_results[1] = demand.value;

  Choice cap{kHostRun, power.host_run.limit};
  const bool averaged = power.averaged_enable != 0;
  if (averaged) cap.AtOrBelow(kAveraged, power.averaged.limit);
  cap.AtOrBelow(kThermal, power.thermal.limit);
  cap.AtOrBelow(kPowerLimit, power.power_limit.limit);
  if (power.host_run.fixed_limit == 0 && !(averaged && power.averaged.fixed_limit != 0)) {
    const wire::GfxControlRecord& control = *orvHost.control;
    cap.AtOrBelow(kFrequency, power.frequency_limit);
    cap.AtOrBelow(kHostCapB, base::ReadOnce(control.host_cap_b));
    cap.AtOrBelow(kHostCapA, base::ReadOnce(control.host_cap_a));
    if (TraceOn(thermal::kTracePowerClass))
      gpu_trace(kTraceHostCaps, control.host_cap_a, control.host_cap_b);
  }
  power.limit_results[2] = cap.reason;
  power.limit_results[3] = cap.value;

  // No limit reaches past the highest state: a fixed limit of the host's is cut there.
  power.limit = std::min({demand.value, cap.value, 100 * orvPower.states});
  power.limit_results[4] = demand.value > cap.value ? cap.reason : demand.reason;

  power.low_state = power.limit / 100;
  if (power.limit >= 100 && power.limit % 100 == 0) {
    power.mode = 0;
    power.high_state = power.low_state;
  } else {
    power.mode = power.limit < 100 ? 2 : 1;
    power.high_state = power.low_state + 1;
  }
  power.selector = 0;
  power.off_delay = 0;
  power.low_part_end = 0;
  power.last_switch = 0;
  power.state = 0;
  power.high_fraction = 1.0f;
}

}  // namespace gpufw
