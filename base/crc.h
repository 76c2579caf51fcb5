// The cyclic redundancy checks of the buses and links. Each takes the value so far, so a message
// can be checked in parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace base {

/// CRC-8/SMBUS, the packet error code of I2C: x^8 + x^2 + x + 1, most significant bit first.
uint8_t Crc8(std::span<const std::byte> bytes, uint8_t crc = 0);

inline constexpr uint16_t kCrc16ArcStart = 0;
inline constexpr uint16_t kCrc16ModbusStart = 0xFFFF;

/// x^16 + x^15 + x^2 + 1, least significant bit first. The start value selects the variant.
uint16_t Crc16(std::span<const std::byte> bytes, uint16_t crc);

}  // namespace base
