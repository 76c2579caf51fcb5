#include "rig/devices/camera/calibration/checksums.h"

#include <boost/crc.hpp>

namespace rig::camera::calibration {

uint8_t Crc8D5(std::span<const uint8_t> bytes) {
  boost::crc_optimal<8, 0xD5, 0, 0, false, false> crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

uint32_t Crc32Bzip2(std::span<const uint8_t> bytes) {
  boost::crc_optimal<32, 0x04C1'1DB7, 0xFFFF'FFFF, 0xFFFF'FFFF, false, false> crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

uint16_t Crc16Reflected2D(std::span<const uint8_t> bytes) {
  boost::crc_optimal<16, 0x002D, 0, 0, true, true> crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

}  // namespace rig::camera::calibration
