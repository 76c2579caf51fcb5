// The power side's settings, copied from the configuration record at the power thread's
// initialise event and at every power-up, and the power record with its update rules.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "gpufw/wire/shared_layout.h"

namespace gpufw {

struct PowerSettings {
  bool enabled = false;  ///< Both power-management flags.
  bool gating = false;
  uint32_t states = 1;  ///< N, 1 to 15.
  uint32_t frequencies[16] = {};
  uint32_t power_table[16] = {};
  bool pre_inactive = false;
  bool drop_pre_inactive = false;
  base::Micros hold_release{};
  base::Ticks wake_offset{};
  bool timing_restore = false;
  bool alternative_stop_test = false;
  /// The host's fixed off part of a duty cycle, µs; 0 for the share of the period.
  uint32_t fixed_off_us = 0;
};
extern constinit PowerSettings orvPower;

void orvPowerSettingsLoad(const wire::GfxConfigRecord& config);

/// Marks the record odd while the firmware changes it, and even again.
void orvPowerRecordBegin(wire::GpuPowerRecord& power);
void orvPowerRecordEnd(wire::GpuPowerRecord& power);

}  // namespace gpufw
