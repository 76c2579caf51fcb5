// The face-depth projector's controller chip as its I2C bus sees it: 7-bit address 0x55, 8-bit
// registers with auto-increment. Register 0x24 selects OTP page 1 (registers 0xB0-0xFF hold the
// OTP image) and, while test mode is on, 0xBF = 1 selects the test page (0xCA-0xFF the trim
// registers). The driver and the chip model share these numbers; nothing else.
//
// The arming value, the test-mode value and the five debug guards are synthetic: the chip and the
// debug tool fix them, and neither is ever logged.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace dastro {

inline constexpr uint8_t kAddress = 0x55;
inline constexpr uint16_t kDevIdA = 0x00B6;  ///< Accepted only with kVersionA.
inline constexpr uint8_t kVersionA = 0x10;
inline constexpr uint16_t kDevIdB0 = 0x01B6;  ///< The "B0" revision, any version.

namespace reg {
inline constexpr uint8_t kDevIdHigh = 0x00;       ///< With the low byte and the version: 3 bytes.
inline constexpr uint8_t kDieTemperature = 0x03;  ///< Three 10-bit codes in 4 bytes.
inline constexpr uint8_t kState = 0x07;           ///< Bits 7-2: the device state.
inline constexpr uint8_t kPulseCount = 0x08;      ///< Bits 7-2: the count.
inline constexpr uint8_t kThrottleA = 0x0A;       ///< 2 bytes.
inline constexpr uint8_t kThrottleB = 0x0C;       ///< 2 bytes.
inline constexpr uint8_t kNtcTemperature = 0x0E;  ///< Three 10-bit codes in 4 bytes.
inline constexpr uint8_t kPulseCounters = 0x12;   ///< Three 6-bit counters.
inline constexpr uint8_t kCcState = 0x1C;
inline constexpr uint8_t kCcResult = 0x1E;
inline constexpr uint8_t kOtpPage = 0x24;
inline constexpr uint8_t kFixed28 = 0x28;
inline constexpr uint8_t kClear29 = 0x29;
inline constexpr uint8_t kArm = 0x2E;
inline constexpr uint8_t kOutputConfig = 0x31;
inline constexpr uint8_t kConfig32 = 0x32;
inline constexpr uint8_t kConfig46 = 0x46;
inline constexpr uint8_t kAuxSelect = 0x48;  ///< Bit 5 IOUT3, bit 4 IOUT4.
inline constexpr uint8_t kChannelSelect = 0x49;
inline constexpr uint8_t kChannelSelectC = 0x4A;  ///< The chip reports kChannelSelectCReads.
inline constexpr uint8_t kIout0 = 0x4B;
inline constexpr uint8_t kIout1 = 0x4C;
inline constexpr uint8_t kIout2 = 0x4D;
inline constexpr uint8_t kFixed4E = 0x4E;
inline constexpr uint8_t kFixed4F = 0x4F;
inline constexpr uint8_t kContextEnable = 0x54;
inline constexpr uint8_t kConfig55 = 0x55;
inline constexpr uint8_t kFixed56 = 0x56;
inline constexpr uint8_t kDelay = 0x57;  ///< 20 bits, low byte first, over 0x57-0x59 bits 3-0.
inline constexpr uint8_t kIdleVoltage0 = 0x5F;
inline constexpr uint8_t kIdleVoltage1 = 0x60;
inline constexpr uint8_t kDelay2 = 0x61;  ///< 20 bits over 0x61-0x63 bits 3-0.
inline constexpr uint8_t kConfig73 = 0x73;
inline constexpr uint8_t kConfig74 = 0x74;
inline constexpr uint8_t kInterruptStatus0 = 0x7C;  ///< Status i at 0x7C + 2 i.
inline constexpr uint8_t kInterruptMask0 = 0x85;    ///< Mask i at 0x85 + i.
inline constexpr uint8_t kOtpImage = 0xB0;          ///< 80 bytes on OTP page 1.
inline constexpr uint8_t kTestMode = 0xBC;
inline constexpr uint8_t kTestPage = 0xBF;
inline constexpr uint8_t kIout3 = 0xE0;
inline constexpr uint8_t kIout4 = 0xE1;
inline constexpr uint8_t kCcSetting0 = 0xE4;  ///< Test page: continuity-check settings 0xE4-0xE6.
inline constexpr uint8_t kCcStatus = 0xF0;
}  // namespace reg

inline constexpr uint8_t kInterruptStatusRegisters = 5;
/// Registers a read must never touch (the whole-map dump skips them).
inline constexpr uint8_t kUnreadable[] = {0x7B, 0x7D, 0x81, 0x83};
inline constexpr uint8_t kChannelSelectCReads = 0x80;
/// Register 0x07: the active states have 0x30 in bits 7-4.
inline constexpr uint8_t kActiveState = 0x30;
inline constexpr uint8_t kOtpImageBytes = 80;
inline constexpr uint8_t kSafeOutputConfig = 0x10;

// Synthetic chip constants.
inline constexpr uint8_t kArmingValue = 0xA7;
inline constexpr uint8_t kTestModeValue = 0x5C;

/// The debug functions' guards (synthetic; guard A is the bus controller's debug code).
namespace guard {
inline constexpr uint32_t kA = 0x5A3C;
inline constexpr uint32_t kB = 0x1B0B5E7D;
inline constexpr uint32_t kC = 0x2C0C6F8E;
inline constexpr uint32_t kD = 0x3D1D7091;
inline constexpr uint32_t kE = 0x4E2E81A2;
}  // namespace guard

}  // namespace dastro
