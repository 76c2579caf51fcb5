// The lane registers 0x17140 to 0x17180: each 16-bit lane holds one setting's 10 bits (value,
// enable A, enable B). The power-up writes the defaults; the host may override settings.
#pragma once

#include <cstdint>

#include "gpufw/access.h"

namespace gpufw::lanes {

/// Group 11 of the power-up, from option word o.
void WriteDefaults(const Registers& gpu, uint32_t o);

}  // namespace gpufw::lanes
