// Uniform random numbers, from a pool that the kernel's random-number device refills.
#pragma once

#include <cstdint>

/// In [0, n); for n = 0 any 32 bits. Threads only.
uint32_t SPU_random(uint32_t n);
