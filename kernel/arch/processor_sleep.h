// The processor's part of a low-power state. Both calls want IRQs and FIQs masked, and return with
// the platform awake again.
#pragma once

#include "kernel/power_state.h"

namespace kernel::arch {

/// Returns when an interrupt is pending. `state` is what the devices are told.
void Idle(PowerState state);

/// Stops the core, having told the host if `acknowledge`. Returns when the host has restarted the
/// image with its memory kept; from `PowerState::kOff`, never.
void PowerDown(PowerState state, bool acknowledge);

}  // namespace kernel::arch
