// The module serial number of the QM and JD modules, which other drivers' modules share: 11 raw
// bytes as three big-endian groups (4, 3, 4 bytes) written as 6 + 5 + 6 digits of the base-34
// alphabet "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ", most significant first; the last is a check
// digit over the other sixteen (weights 3, 1, 3, ... from character 15 down).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kQMSerialRawBytes = 11;
inline constexpr size_t kQMSerialChars = 17;

/// Writes the 17 characters and a terminator into `out` (at least 18 bytes; `size` bytes are
/// cleared first). A digit of 34 or more is written as '?'. Answers 0 when the check digit
/// matches, 1 when it does not, when a digit could not be written, or when `out` is too small.
uint32_t getSensorSerialNumStringQM(char* out, size_t size, const uint8_t* raw);
