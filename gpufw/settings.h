// The host's settings that the firmware copies at start-up and keeps in firmware memory. Device
// control replaces some of them later.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "gpufw/wire/shared_layout.h"

namespace gpufw {

struct Settings {
  /// The control record's first five words. Trace class k is on when bit k of word 0 is set.
  uint32_t trace_enable[wire::GfxControlRecord::kTraceWords] = {};
  /// Added to every published time stamp.
  base::Ticks time_offset{};
  bool fatal_poll_timeout = false;
  bool second_fault_kind = false;
  uint32_t wrapper_option = 0;
  base::Micros progress_interval{};
  uint64_t sampling_settings = 0;
  uint32_t counter_groups = 0;
  uint64_t replaceable_wide = 0;
  uint32_t replaceable_narrow = 0;
  /// Pixel work is finished as a partial render: see the pixel start and finish commands.
  bool pixel_partial_render = false;
};
extern constinit Settings orvSettings;

/// Firmware time: the kernel's timebase plus the host's offset.
base::Ticks orvNow();
/// Ticks from `then` to `now`, which may have wrapped past 2^64 - 1 as the host's offset allows.
constexpr uint64_t orvTimeDelta(uint64_t now, uint64_t then) {
  return now >= then ? now - then : (~uint64_t{0} - then) + now;
}

/// Whether trace class `bit` (bits 8 to 12 of an event code select it) is on.
bool TraceOn(uint32_t bit);

/// Trace-flag bits that callers test.
namespace trace_flag {
inline constexpr uint32_t kKick = 1, kKickSkipped = 2, kCounters = 6;
}

/// Copies the settings out of the records that the init data names.
void orvSettingsLoad(const wire::GfxConfigRecord& config, const wire::GfxControlRecord& control);

}  // namespace gpufw
