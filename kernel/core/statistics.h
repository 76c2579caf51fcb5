// The kernel's own figures: the awake and asleep totals, and the I/O-reporting channels and the
// crash-log section that publish them together with heap, stack and thread-time figures.
#pragma once

#include <cstdint>

#include "base/time.h"

namespace kernel::statistics {

/// The platform's start: the awake time counts from `now` and the power callback is registered.
/// `thread_channel_count` sizes the per-thread channels; outside 1 to 256 it becomes 32.
void Start(base::Ticks now, uint32_t thread_channel_count);

/// For `MRL_platform_hibernate` and `MRL_platform_resume`.
void NoteSleep(base::Ticks now);
void NoteWake(base::Ticks now);

}  // namespace kernel::statistics

/// The share of its life that the processor has been awake, in percent.
uint32_t _mrl_platform_busy_percent();
