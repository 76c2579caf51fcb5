// Waiting for the other processor's word in a scratch register.
#pragma once

#include <cstdint>

#include "hal/cpu.h"
#include "vrn/os/interrupts.h"

namespace vrn {

/// Spins, without a time-out.
inline void AwaitScratch(unsigned index, uint32_t value) {
  while (CGPIOManager::instance->Read(index) != value) hal::relax();
}

}  // namespace vrn
