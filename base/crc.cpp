/*
 * Computes both checks bit by bit without a table and returns the remainder unmodified, so it can
 * be passed straight back as `crc`.
 */
#include "base/crc.h"

namespace base {

uint8_t Crc8(std::span<const std::byte> bytes, uint8_t crc) {
  constexpr uint8_t kPolynomial = 0x07;
  for (const std::byte byte : bytes) {
    crc ^= std::to_integer<uint8_t>(byte);
    // The outgoing top bit selects the XOR, and narrowing drops it: 0x80 becomes 0x07.
    for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ (crc >> 7 ? kPolynomial : 0);
  }
  return crc;
}

uint16_t Crc16(std::span<const std::byte> bytes, uint16_t crc) {
  constexpr uint16_t kReflectedPolynomial = 0xA001;
  for (const std::byte byte : bytes) {
    crc ^= std::to_integer<uint8_t>(byte);
    // Here the low bit leaves: 0x0001 becomes 0xA001.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kReflectedPolynomial : 0);
  }
  return crc;
}

}  // namespace base
