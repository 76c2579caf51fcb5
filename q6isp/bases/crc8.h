// The CRC-8 that the sensor drivers put over their calibration records.
#pragma once

#include <cstddef>
#include <cstdint>

/// The CRC-8 of `length` bytes. `polynomial` is in Koopman notation (x^8 in bit 7, x^0 left
/// out): the generator is polynomial << 1 | 1. Starts at 0; no reflection, no final XOR.
uint8_t ComputeCRC8(const unsigned char* data, unsigned long length, unsigned char polynomial);
