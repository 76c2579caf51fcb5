/*
 * Computes the CRC one bit at a time, high bit first, without a lookup table.
 */
#include "q6isp/bases/crc8.h"

uint8_t ComputeCRC8(const unsigned char* data, unsigned long length, unsigned char polynomial) {
  // For 0xEA the cast drops bit 8, leaving 0xD5.
  const uint8_t generator = static_cast<uint8_t>(polynomial << 1 | 1);
  uint8_t crc = 0;
  for (unsigned long i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      const bool dropped = (crc & 0x80) != 0;
      crc = static_cast<uint8_t>(crc << 1);
      if (dropped) crc ^= generator;
    }
  }
  return crc;
}
