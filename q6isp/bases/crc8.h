// The CRC-8 that the sensor drivers and the calibration parsers put over their records.
#pragma once

#include <cstddef>
#include <cstdint>

/// The polynomial argument of every calibration record: generator 0xD5 (x^8 + x^7 + x^6 + x^4 +
/// x^2 + 1), whose check value over "123456789" is 0xBC.
inline constexpr unsigned char kCalibrationCrcPolynomial = 0xEA;

/// The CRC-8 of `length` bytes. `polynomial` is in Koopman notation (x^8 in bit 7, x^0 left
/// out): the generator is polynomial << 1 | 1. Starts at 0; no reflection, no final XOR; 0 for no
/// bytes.
uint8_t ComputeCRC8(const unsigned char* data, unsigned long length, unsigned char polynomial);
