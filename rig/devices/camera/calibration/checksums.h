// The checksums that camera-module images carry, computed by an outside library so that the rig's
// images and judgements share nothing with the firmware's own routines. Each is named by its
// parameters; the check value is the checksum of the nine bytes "123456789".
#pragma once

#include <cstdint>
#include <span>

namespace rig::camera::calibration {

/// Polynomial 0xD5, initial 0, neither reflected nor inverted. Check 0xBC.
uint8_t Crc8D5(std::span<const uint8_t> bytes);
/// Polynomial 0x04C11DB7, initial and final all ones, not reflected. Check 0xFC891918.
uint32_t Crc32Bzip2(std::span<const uint8_t> bytes);
/// Polynomial 0x002D, initial 0, reflected in and out, not inverted. Check 0x4287.
uint16_t Crc16Reflected2D(std::span<const uint8_t> bytes);

}  // namespace rig::camera::calibration
