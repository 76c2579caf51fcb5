// The OV9762 as its I2C bus sees it: address 0x36, 16-bit register addresses sent high byte
// first, 8-bit registers; wider fields lie in consecutive registers, high byte first. Register
// 0x0000 reads 0x97 0x62. Writes between 0x3208 = 0x00 (hold) and 0x3208 = 0x10 are kept back
// and applied together at 0x3208 = 0xA0 (launch). The 1 KiB one-time-programmable memory is read
// in 16-byte pages: 0x3D84 = page | 0xC0, 0x3D81 = 1, then the page at 0x3D00.
#pragma once

#include <cstdint>

namespace ov9762 {

inline constexpr uint8_t kAddress = 0x36;
inline constexpr uint16_t kChipId = 0x9762;

namespace reg {
inline constexpr uint16_t kIdentity = 0x0000;  ///< 16-bit.
inline constexpr uint16_t kModeSelect = 0x0100;
inline constexpr uint16_t kOrientation = 0x0101;
inline constexpr uint16_t kSoftwareReset = 0x0103;
inline constexpr uint16_t kFrameLength = 0x0340;  ///< 16-bit, lines.
inline constexpr uint16_t kLineLength = 0x0342;   ///< 16-bit, pixel clocks.
inline constexpr uint16_t kXStart = 0x0344;       ///< 16-bit each: x, y start; x, y end.
inline constexpr uint16_t kYStart = 0x0346;
inline constexpr uint16_t kXEnd = 0x0348;
inline constexpr uint16_t kYEnd = 0x034A;
inline constexpr uint16_t kOutputWidth = 0x034C;
inline constexpr uint16_t kOutputHeight = 0x034E;
inline constexpr uint16_t kXSkip = 0x0383;
inline constexpr uint16_t kYSkip = 0x0387;
inline constexpr uint16_t kPllMultiplier = 0x3091;
inline constexpr uint16_t kPllControl = 0x3014;
inline constexpr uint16_t kMipiClock = 0x301C;
inline constexpr uint16_t kLinkPllHigh = 0x30B3;
inline constexpr uint16_t kLinkPllLow = 0x30B4;
inline constexpr uint16_t kGroupHold = 0x3208;
inline constexpr uint16_t kExposure = 0x3500;  ///< 24-bit: lines x 16.
inline constexpr uint16_t kAnalogGain = 0x350B;
inline constexpr uint16_t kBinningControl = 0x3660;
inline constexpr uint16_t kBlackLevelTrigger = 0x4003;
inline constexpr uint16_t kBlackLevelTarget = 0x4006;
inline constexpr uint16_t kTemperatureSetup = 0x4D00;  ///< 0x4D00-0x4D07.
inline constexpr uint16_t kTemperatureEnable = 0x4D07;
inline constexpr uint16_t kTemperature = 0x4D0B;  ///< Signed °C; write 0x80 to restart.
inline constexpr uint16_t kMipiControl = 0x4807;
inline constexpr uint16_t kTestPattern = 0x5A80;
inline constexpr uint16_t kOtpBuffer = 0x3D00;  ///< 16 bytes of the page loaded.
inline constexpr uint16_t kOtpLoad = 0x3D81;
inline constexpr uint16_t kOtpPage = 0x3D84;  ///< Page | 0xC0.
}  // namespace reg

inline constexpr uint8_t kGroupHoldStart = 0x00;
inline constexpr uint8_t kGroupHoldEnd = 0x10;
inline constexpr uint8_t kGroupHoldLaunch = 0xA0;
inline constexpr uint8_t kOtpPageSelect = 0xC0;
inline constexpr uint16_t kOtpPageBytes = 16;
inline constexpr uint16_t kOtpBytes = 1024;

}  // namespace ov9762
