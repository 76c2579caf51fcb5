// The AD5840 and AD5841 as the bus sees them. The register port takes a one-byte register number
// and 16-bit values, most significant byte first. The stream port takes no register number: a
// read gives the measurement frame, a 3-byte write the stabiliser's drive frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

namespace ad5840 {

inline constexpr uint8_t kRegisterPort = 0x0E;
inline constexpr uint8_t kStreamPort = 0x0F;

/// Registers by their role; the chips define the meaning of the values written at set-up.
namespace reg {
inline constexpr uint8_t kIdentity = 0x00;  ///< Second byte: 1 for the AD5840, 2 for the AD5841.
inline constexpr uint8_t kRevision = 0x01;
inline constexpr uint8_t kControl = 0x02;
// AD5840.
inline constexpr uint8_t kHallTrim = 0x09;
inline constexpr uint8_t kFocusMode = 0x0A;
inline constexpr uint8_t kFocusDrive = 0x0D;
inline constexpr uint8_t kFocusSign = 0x0F;  ///< Revisions below 2: 0x00FF for a negative code.
inline constexpr uint8_t kTemperature = 0x15;
// AD5841.
inline constexpr uint8_t kHallTrim41 = 0x07;
inline constexpr uint8_t kFocusDrive41 = 0x06;
inline constexpr uint8_t kFocusArc41 = 0x0C;
inline constexpr uint8_t kTemperature41 = 0x1C;
}  // namespace reg

inline constexpr uint8_t kAD5840Identity = 1;
inline constexpr uint8_t kAD5841Identity = 2;

/// Focus drive codes: signed 11 bits (AD5840 revisions below 2: 10 bits and the sign register).
inline constexpr uint16_t kFocusCodeBits = 0x7FF;
inline constexpr uint16_t kFocusCodeBitsEarly = 0x3FF;
inline constexpr uint16_t kFocusNegative = 0x00FF;

/// The measurement frame: Hall X and Y, 12-bit two's complement, then the 12-bit raw temperature.
namespace frame {
inline constexpr size_t kShortLength = 3;
inline constexpr size_t kLength = 5;
inline constexpr base::Field kTemperatureHigh{.shift = 0, .width = 4};  ///< Of byte 3.
}  // namespace frame

/// The drive frame: byte 0 holds the mode and bits 10-8 of X and Y, bytes 1 and 2 their low bits.
namespace drive_frame {
inline constexpr size_t kLength = 3;
inline constexpr base::Field kMode{.shift = 6, .width = 2};
inline constexpr base::Field kHighX{.shift = 3, .width = 3};
inline constexpr base::Field kHighY{.shift = 0, .width = 3};
}  // namespace drive_frame

}  // namespace ad5840
