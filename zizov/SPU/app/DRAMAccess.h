// DRAM access: the image's second code segment lies in DRAM and is mapped only while somebody holds
// a reference. While the host runs, the DRAM control's duty-cycle watchdog is held off.
#pragma once

#include "kernel/power_state.h"

namespace spu::dram {

void TakeReference();
/// Dropping one that nobody holds stops the processor.
void DropReference();

/// The kernel's host power-state handler.
void HostPowerHook(void* argument, kernel::PowerState from, kernel::PowerState to);

}  // namespace spu::dram
