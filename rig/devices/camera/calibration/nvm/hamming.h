// The Hamming check values of the module EEPROM's records, computed as the framework's code
// defines them: positions count from 1, the powers of two are the parity bits, and the data bits
// take the other positions in order, from bit 0 of byte 0 on. Parity bit k is the XOR of bit k
// of the positions of every data bit that is 1; the top bit makes the parity of all bits even.
#pragma once

#include <cstdint>
#include <span>

namespace rig::camera::calibration {

/// Seven parity bits (bits 0-6) and the overall parity (bit 7). Positions past 127 keep only
/// their low seven bits, as a code of seven parity bits can.
uint8_t HammingCode8(std::span<const uint8_t> data);
/// Fifteen parity bits (bits 0-14) and the overall parity (bit 15).
uint16_t HammingCode16(std::span<const uint8_t> data);
/// The Hamming position of data bit `bit` (bit 0 of byte 0 is bit 0).
unsigned HammingPositionOf(unsigned bit);

}  // namespace rig::camera::calibration
