// The LM3566 dual flash-LED chip as its driver and the rig's model see it: 8-bit register
// addresses; a two-byte write fills the named register and the next, high byte first.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::lm3566 {

inline constexpr uint8_t kPrimaryAddress = 0x63;
inline constexpr uint8_t kSecondaryAddress = 0x67;

inline constexpr uint8_t kEnable = 0x01;  ///< LED1 bit 0, LED2 bit 1, NTC bit 4.
inline constexpr uint8_t kIvfm = 0x02;    ///< Threshold level in bits 3-5: 2.6 V + 0.1 V a level.
inline constexpr uint8_t kFlashCurrent = 0x03;  ///< LED1; LED2 at 0x04.
inline constexpr uint8_t kTorchCurrent = 0x05;  ///< LED1; LED2 at 0x06.
inline constexpr uint8_t kPlatform164 = 0x07;
inline constexpr uint8_t kNtcSetup = 0x08;  ///< Written with the NTC register as a pair.
inline constexpr uint8_t kNtc = 0x09;       ///< Enable bit 0, threshold level in bits 1-3.
inline constexpr uint8_t kFlagsA = 0x0A;
inline constexpr uint8_t kFlagsB = 0x0B;
inline constexpr uint8_t kRevision = 0x0C;

inline constexpr base::Bit kLed1Enable{0}, kLed2Enable{1}, kNtcEnable{4};
inline constexpr base::Field kIvfmLevel{.shift = 3, .width = 3};
inline constexpr base::Field kNtcLevel{.shift = 1, .width = 3};

/// Register 0x01 as the chip powers up: a chip reads this until its driver programs it.
inline constexpr uint8_t kEnablePowerUp = 0x80;
inline constexpr uint8_t kEnableIdle = 0x20;
inline constexpr uint8_t kEnableOff = 0x00;
inline constexpr uint8_t kFlashBothLeds = 0xA3, kFlashLed1 = 0xA1, kFlashLed2 = 0xA2;
inline constexpr uint8_t kFlashNoLed = 0xB0;
inline constexpr uint8_t kTorchBothLeds = 0x0B, kTorchLed1 = 0x09, kTorchLed2 = 0x0A;
inline constexpr uint8_t kIndividualBase = 0x08;
inline constexpr uint8_t kNtcSetupValue = 0x0E;
inline constexpr uint8_t kPlatform164Value = 0x0D;
/// The lowest revision the driver takes.
inline constexpr uint8_t kFirstRevision = 3;

}  // namespace q6isp::wire::lm3566
