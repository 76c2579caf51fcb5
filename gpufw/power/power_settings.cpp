/*
 * Holds the settings that the power code reads, and finds and brackets updates of the shared power
 * record. A load overwrites all settings but the fixed off time, which has its own setter and so
 * survives a reload. The record's sequence word is odd during an update.
 */
#include "gpufw/power/power_settings.h"

#include <algorithm>

#include "gpufw/access.h"
#include "gpufw/power.h"

namespace gpufw {

constinit PowerSettings orvPower;

namespace {
constexpr base::Micros kHoldRelease{40'000}, kLongHoldRelease{400'000};
}

void orvPowerSettingsLoad(const wire::GfxConfigRecord& config) {
  orvPower.enabled = config.power_management[0] != 0 && config.power_management[1] != 0;
  orvPower.gating = config.power_gating != 0;
  // At least 1, because the random state change takes a remainder by this count.
  orvPower.states = std::clamp<uint32_t>(config.performance_states, 1, 15);
  for (uint32_t s = 0; s < 16; ++s) {
    orvPower.frequencies[s] = config.frequencies[s];
    orvPower.power_table[s] = config.power_table[s];
  }
  orvPower.pre_inactive = config.pre_inactive_handshake != 0;
  orvPower.drop_pre_inactive = config.drop_pre_inactive != 0;
  // A time given by the host wins over the long-release flag.
  if (config.hold_release_us != 0) {
    orvPower.hold_release = base::Micros(config.hold_release_us);
  } else {
    orvPower.hold_release = config.long_hold_release != 0 ? kLongHoldRelease : kHoldRelease;
  }
  orvPower.wake_offset = base::Ticks(config.wake_time_offset);
  orvPower.timing_restore = config.timing_restore != 0;
  orvPower.alternative_stop_test = config.alternative_stop_test != 0;
}

bool orvPowerManagementEnabled() { return orvPower.enabled; }

void orvPowerDutyOffSet(uint32_t off_us) { orvPower.fixed_off_us = off_us; }

// Null until the root record is known, so callers test the answer.
wire::GpuPowerRecord* orvPowerRecord() {
  return orvHost.root != nullptr ? HostRecord<wire::GpuPowerRecord>(orvHost.root->power_record)
                                 : nullptr;
}

void orvPowerRecordBegin(wire::GpuPowerRecord& power) {
  base::WriteOnce(power.sequence, base::ReadOnce(power.sequence) | 1);
}

void orvPowerRecordEnd(wire::GpuPowerRecord& power) {
  // The OR makes the result even whether or not a begin came first: 5 gives 6, and 6 gives 8.
  base::WriteOnce(power.sequence, (base::ReadOnce(power.sequence) | 1) + 1);
}

}  // namespace gpufw
