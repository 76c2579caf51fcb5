/*
 * Copies the host's settings into firmware memory and answers time and trace queries from that
 * copy, so later changes to the host's records are not seen until the copy itself is changed.
 */
#include "gpufw/settings.h"

#include <algorithm>

#include "kernel/dev/timebase.h"

namespace gpufw {

constinit Settings orvSettings;

base::Ticks orvNow() { return _mrl_timebase_now() + orvSettings.time_offset; }

// The range test also keeps the shift valid. Class 6 tests mask 0x40 of word 0.
bool TraceOn(uint32_t bit) { return bit < 32 && (orvSettings.trace_enable[0] >> bit & 1) != 0; }

void orvSettingsLoad(const wire::GfxConfigRecord& config, const wire::GfxControlRecord& control) {
  std::ranges::copy(control.trace_enable, orvSettings.trace_enable);
  orvSettings.time_offset = base::Ticks(config.time_offset);
  // Any non-zero word counts as on.
  orvSettings.fatal_poll_timeout = config.fatal_poll_timeout != 0;
  orvSettings.second_fault_kind = config.second_fault_kind != 0;
  orvSettings.wrapper_option = config.wrapper_option;
  orvSettings.progress_interval = base::Micros(config.progress_interval);
  orvSettings.sampling_settings = config.sampling_settings;
  orvSettings.counter_groups = config.counter_groups;
  orvSettings.replaceable_wide = config.replaceable_wide;
  orvSettings.replaceable_narrow = config.replaceable_narrow;
  orvSettings.pixel_partial_render = config.pixel_partial_render != 0;
}

}  // namespace gpufw
