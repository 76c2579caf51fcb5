// The OV7739 and OV7736 as their I2C bus sees them: address 0x3C, 16-bit register addresses sent
// high byte first, 8-bit registers; wider fields lie in consecutive registers, high byte first.
// Register 0x300A reads 0x77 then 0x39 (OV7739) or 0x36 (OV7736); an OV7739 whose register 0x501F
// reads 1 after a software reset is of the OV7736 kind. The 16-byte one-time-programmable memory
// is copied into the buffer registers 0x3D00-0x3D0F when 0x3D10 goes from 0 to 1.
#pragma once

#include <cstdint>

namespace ov7739 {

inline constexpr uint8_t kAddress = 0x3C;
inline constexpr uint8_t kIdentityFirst = 0x77;
inline constexpr uint8_t kIdentityOV7739 = 0x39;
inline constexpr uint8_t kIdentityOV7736 = 0x36;

namespace reg {
inline constexpr uint16_t kSystemControl = 0x3000;
inline constexpr uint16_t kSoftwareControl = 0x3008;  ///< 0x82 resets, 0x42 sleeps, 0x02 runs.
inline constexpr uint16_t kIdentity = 0x300A;
inline constexpr uint16_t kMipiControl = 0x300E;
inline constexpr uint16_t kClockDivider = 0x3011;
inline constexpr uint16_t kPllControl = 0x3012;
inline constexpr uint16_t kPadOutput1 = 0x3017;
inline constexpr uint16_t kPadOutput2 = 0x3018;
inline constexpr uint16_t kMipiPhy = 0x302D;
inline constexpr uint16_t kMipiPhy2 = 0x302E;
inline constexpr uint16_t kGroupHold = 0x3212;
inline constexpr uint16_t kExposureHigh = 0x3500;  ///< Bits 16-19 of the exposure (lines x 16).
inline constexpr uint16_t kExposure = 0x3501;      ///< 16-bit: bits 0-15.
inline constexpr uint16_t kAutoControl = 0x3503;
inline constexpr uint16_t kAnalogGain = 0x350B;
inline constexpr uint16_t kFrameLengthCopy = 0x350C;  ///< 16-bit.
inline constexpr uint16_t kXStart = 0x3800;           ///< 16-bit each.
inline constexpr uint16_t kYStart = 0x3802;
inline constexpr uint16_t kWidth = 0x3804;
inline constexpr uint16_t kHeight = 0x3806;
inline constexpr uint16_t kOutputWidth = 0x3808;
inline constexpr uint16_t kOutputHeight = 0x380A;
inline constexpr uint16_t kLineLength = 0x380C;   ///< 16-bit, pixel clocks.
inline constexpr uint16_t kFrameLength = 0x380E;  ///< 16-bit, lines.
inline constexpr uint16_t kOtpBuffer = 0x3D00;    ///< 16 bytes.
inline constexpr uint16_t kOtpLoad = 0x3D10;
inline constexpr uint16_t kMipiControl2 = 0x4805;
inline constexpr uint16_t kMipiTiming = 0x4837;
inline constexpr uint16_t kMipiTiming2 = 0x483B;
inline constexpr uint16_t kKindFlag = 0x501F;     ///< 1 after reset on the OV7736 kind.
inline constexpr uint16_t kTestPattern = 0x503D;  ///< 0x80 colour bars.
}  // namespace reg

inline constexpr uint8_t kSoftwareReset = 0x82;
inline constexpr uint16_t kOtpBytes = 16;

}  // namespace ov7739
