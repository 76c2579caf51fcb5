// The IMX257 as its I2C bus sees it: 16-bit register addresses high byte first, 8-bit registers.
// The image leaves over an LPDP link; the chip bridges the link's auxiliary channel at 0x6180-.
#pragma once

#include <cstdint>

namespace imx257 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint32_t kChipNumber = 0x257;
/// Identity at 0x0000: (byte 0 & 0x0F) = 2 and byte 1 = 0x57.
inline constexpr uint8_t kIdentityHigh = 0x02;
inline constexpr uint8_t kIdentityHighMask = 0x0F;
inline constexpr uint8_t kIdentityLow = 0x57;

namespace reg {
inline constexpr uint16_t kIdentity = 0x0000;
inline constexpr uint16_t kModeSelect = 0x0100;
/// The bring-up's frame: the video dimension's frame word (24-bit, lines) and the line word
/// beside it (16-bit, pixel clocks), its output size (16-bit each), and the PLL words of its
/// frame timing, one byte each but the 16-bit multiplier.
inline constexpr uint16_t kFrameWord = 0x0165;
inline constexpr uint16_t kLineWord = 0x016A;
inline constexpr uint16_t kOutputHeight = 0x5430;
inline constexpr uint16_t kOutputWidth = 0x5432;
inline constexpr uint16_t kPllPreDivider = 0x0305;
inline constexpr uint16_t kPllMultiplier = 0x030C;
inline constexpr uint16_t kPllDivider = 0x0309;
inline constexpr uint16_t kPllSystemDivider = 0x030B;
inline constexpr uint16_t kFirmwareVersion = 0x61C0;  ///< 4 bytes.
inline constexpr uint16_t kFirmwareReady = 0x5A33;    ///< Bit 0: ready for an update.
inline constexpr uint16_t kInstructionControl = 0x7000;
inline constexpr uint16_t kInstructionData = 0x7100;  ///< 4 bytes a firmware word.
inline constexpr uint16_t kLinkStart = 0x61A0;
}  // namespace reg

namespace aux {
inline constexpr uint16_t kAddress = 0x6180;  ///< Bits 19-16, then 15-8, 7-0, a register each.
inline constexpr uint16_t kCommand = 0x6183;  ///< Bits 0-3 length - 1; 0x40 write; 0x80 start.
inline constexpr uint16_t kStatus = 0x6184;   ///< 3 bytes; first 1 = success.
inline constexpr uint16_t kReady = 0x6188;
inline constexpr uint16_t kData = 0x6190;  ///< One register a byte, 16.
inline constexpr uint8_t kStart = 0x80;
inline constexpr uint8_t kWrite = 0x40;
inline constexpr uint32_t kMaxBytes = 16;
}  // namespace aux

}  // namespace imx257
