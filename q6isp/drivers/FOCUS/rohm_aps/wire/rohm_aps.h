// The ROHM closed-loop focus chips (ROHM64305 in its kinds 5 and 9, and the older ROHM64303) as
// the bus sees them. The control face answers at 0x0C: 8-bit register numbers and 16-bit values,
// most significant byte first. The position-sensor face answers at 0x0D and takes no register
// number: a read gives the sensor frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rohm_aps {

inline constexpr uint8_t kAddress = 0x0C;
inline constexpr uint8_t kSensorAddress = 0x0D;

/// Second byte of register 0x00 (the first is 0).
inline constexpr uint8_t kKind5 = 5;
inline constexpr uint8_t kKind9 = 9;
inline constexpr uint8_t kKind64303 = 3;

namespace reg {
inline constexpr uint8_t kIdentity = 0x00;
inline constexpr uint8_t kVersion = 0x01;  ///< ROHM64305: above 0xB0 is supported hardware.
inline constexpr uint8_t kRingingControl = 0x02;
inline constexpr uint8_t kDrive = 0x03;  ///< The 11-bit coil current code; 1024 is no current.
inline constexpr uint8_t kBias = 0x04;
inline constexpr uint8_t kRingingFilter = 0x06;
inline constexpr uint8_t kCoil = 0x0A;  ///< Signed coil measurement (ROHM64305).
inline constexpr uint8_t kFrontEndOffset = 0x10;
inline constexpr uint8_t kFrontEnd11 = 0x11;
inline constexpr uint8_t kFrontEndOffsetC = 0x12;
inline constexpr uint8_t kFrontEnd13 = 0x13;
inline constexpr uint8_t kFrontEnd14 = 0x14;
inline constexpr uint8_t kFrontEnd15 = 0x15;
inline constexpr uint8_t kFrontEnd16 = 0x16;
inline constexpr uint8_t kFrontEnd17 = 0x17;
inline constexpr uint8_t kSensor34 = 0x34;  ///< ROHM64303.
inline constexpr uint8_t kSensor35 = 0x35;  ///< ROHM64303.
inline constexpr uint8_t kKind9Setup = 0x3D;
inline constexpr uint8_t kStandbySetup = 0x3E;
inline constexpr uint8_t kSetup3F = 0x3F;
inline constexpr uint8_t kSetup40 = 0x40;
inline constexpr uint8_t kSetup41 = 0x41;
inline constexpr uint8_t kSetup42 = 0x42;
}  // namespace reg

/// Register 0x02.
inline constexpr uint16_t kRingingOff = 0x0101;
inline constexpr uint16_t kRingingOn = 0x0301;
inline constexpr uint16_t kPowerDown = 0x0000;

inline constexpr uint16_t kZeroCurrent = 1024;
inline constexpr uint16_t kCodeMask = 0x7FF;
inline constexpr uint16_t kHighestSupportedOld = 0xB0;

/// The ROHM64305's sensor frame: three big-endian 16-bit words, sensor A and sensor B first.
inline constexpr size_t kFrameLength = 6;
/// The ROHM64303's: West and East as 12-bit two's-complement values in bytes 0-1 and 2-3, low
/// nibble of the first byte of each pair the top bits; every 1000th read takes a fifth byte. A
/// read of three bytes would leave East's low byte from an earlier read, so the periodic read
/// takes the four that hold both readings.
inline constexpr size_t k64303FrameLength = 4;
inline constexpr size_t k64303LongFrameLength = 5;

}  // namespace rohm_aps
