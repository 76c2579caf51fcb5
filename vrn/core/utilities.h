// Pure routines: the checks and text forms of camera-module calibration data, and two small others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// The smallest power of two that is at least `value`; 2 for 0 and below.
uint32_t MGB2(int value);

/// CRC-32/BZIP2.
uint32_t CRC32(std::span<const std::byte> bytes);

// Hamming codes that correct one error and detect two. Positions count from 1: the powers of two
// belong to the code's low bits, the others to the data bits from the first byte's lowest on. The
// code's top bit is the overall parity. The 8-bit code covers up to 15 bytes.

/// 0 when the data is good, the position of a single error, or -1 for two errors.
int eccCheck8(std::span<const std::byte> data, uint8_t code);
int eccCheck16(std::span<const std::byte> data, uint16_t code);
/// Flips the data or code bit at `position`; false when there is none.
bool eccFix8(std::span<std::byte> data, uint8_t* code, int position);
bool eccFix16(std::span<std::byte> data, uint16_t* code, int position);

/// Writes the little-endian `number` in base 34, least significant digit first and without a
/// terminator, as far as `text` has room. Answers the digits written; -2 for more than 16 bytes.
int stringDecodeBase34(std::span<const std::byte> number, std::span<char> text);

/// Room for any text of ftoa.
inline constexpr size_t kFtoaSize = 42;

/// Writes `value` with `precision` digits after the point (negative: 6; at most 19) and answers
/// `buffer`. Rounding never carries into the integer part.
char* ftoa(char* buffer, int precision, float value);
