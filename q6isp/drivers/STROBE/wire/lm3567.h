// The LM3567 four-output flash-LED chip as its driver and the rig's model see it: 8-bit register
// addresses; a longer write fills the named register and those after it.
#pragma once

#include <cstdint>

namespace q6isp::wire::lm3567 {

inline constexpr uint8_t kAddress = 0x65;

inline constexpr uint8_t kControl = 0x00;  ///< 0x80 as powered up.
inline constexpr uint8_t kEnable = 0x01;   ///< Bits 0-1 LED1-2 (cool), bits 2-3 LED3-4 (warm).
inline constexpr uint8_t kMode = 0x02;
inline constexpr uint8_t kTorchMode = 0x03;
inline constexpr uint8_t kFlashCurrent = 0x05;  ///< LED1-LED4 at 0x05-0x08.
inline constexpr uint8_t kTorchCurrent = 0x09;  ///< LED1-LED4 at 0x09-0x0C.
inline constexpr uint8_t kNtcEnable = 0x0E;
inline constexpr uint8_t kNtcThreshold = 0x0F;  ///< (mV − 250) / 50.
inline constexpr uint8_t kIvfm = 0x11;          ///< level << 2 | 0x82.
inline constexpr uint8_t kFlags = 0x14;         ///< 0x14-0x16.
inline constexpr uint8_t kRevision = 0x1B;

inline constexpr uint8_t kControlPowerUp = 0x80;
inline constexpr uint8_t kControlRaisedLimit = 0x62;
inline constexpr uint8_t kEnableIdle = 0x50;
inline constexpr uint8_t kEnableAll = 0x5F;
inline constexpr uint8_t kEnableWarmOnly = 0x5C;
inline constexpr uint8_t kCoolPair = 0x03, kWarmPair = 0x0C;
inline constexpr uint8_t kModeTorch = 0xAA, kModeFlash = 0xFF;
inline constexpr uint8_t kTorchModeValue = 0x0F;
inline constexpr uint8_t kNtcOn = 0x0F;
/// The IVFM value that later revisions start from.
inline constexpr uint8_t kIvfmLate = 0xA2;
inline constexpr uint8_t kLateRevision = 0x40;  ///< Revisions above this step IVFM by 50 mV.

/// The reset table, written one register at a time in this order.
struct sRegisterValue {
  uint8_t reg;
  uint8_t value;
};
inline constexpr sRegisterValue kResetTable[] = {
    {0x00, 0x7A}, {0x01, 0x50}, {0x02, 0x00}, {0x03, 0x0F}, {0x04, 0x0A},
    {0x05, 0x00}, {0x06, 0x00}, {0x07, 0x00}, {0x08, 0x00}, {0x09, 0x00},
    {0x0A, 0x00}, {0x0B, 0x00}, {0x0C, 0x00}, {0x0D, 0xE1}, {0x0E, 0x0F},
    {0x0F, 0x04}, {0x11, 0x92}, {0x12, 0x39}, {0x13, 0x0B},
};

}  // namespace q6isp::wire::lm3567
