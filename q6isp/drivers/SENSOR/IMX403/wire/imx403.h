// The IMX403 and its successor the IMX503 as their I2C bus sees them, beyond what they share with
// the IMX343 (imx343.h): their identities, NVM sizes, the 16-bit temperature reading, the
// quiet-time registers, the synchronisation registers and the flash-output registers that moved.
// The drivers and the chip models share these numbers; nothing else.
#pragma once

#include <cstdint>

namespace imx403 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint16_t kChipId = 0x0403;
inline constexpr uint8_t kIdentityHigh = 0x04, kIdentityLow = 0x03;
inline constexpr uint16_t kNvmBytes = 6144;

namespace reg {
inline constexpr uint16_t kTemperatureEnable = 0x0129;  ///< Write 1: the next reading.
inline constexpr uint16_t kTemperature = 0x012A;        ///< 16 bits, raw × 105 / 2047 − 10 °C.
inline constexpr uint16_t kSyncFrameMode = 0x6F26;
inline constexpr uint16_t kSyncTrigger = 0x6F25;
/// Quiet times: eight 24-bit registers, (start, end) of four periods.
inline constexpr uint16_t kQuietStart1 = 0x03B1, kQuietEnd1 = 0x03B5;
inline constexpr uint16_t kQuietStart3 = 0x03B9, kQuietEnd3 = 0x03BD;
inline constexpr uint16_t kQuietStart2 = 0x03C1, kQuietEnd2 = 0x03C5;
inline constexpr uint16_t kQuietStart4 = 0x03C9, kQuietEnd4 = 0x03CD;
inline constexpr uint16_t kFlashPulseWidth = 0x0359;  ///< 24 bits, lines.
inline constexpr uint16_t kFlashDelay = 0x0365;       ///< 24 bits, lines.
inline constexpr uint16_t kOutputSetting = 0x5204;
/// The line length in units of half a pixel clock (two bytes), as the mode lists set it.
inline constexpr uint16_t kLineLengthHalf = 0x015A;
}  // namespace reg

}  // namespace imx403

namespace imx503 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint16_t kChipId = 0x0503;
inline constexpr uint8_t kIdentityHigh = 0x05, kIdentityLow = 0x03;
inline constexpr uint16_t kNvmBytes = 8192;

namespace reg {
/// Written 1 and read back as 1 by a chip whose identity is not yet readable.
inline constexpr uint16_t kScratch = 0x0510;
inline constexpr uint16_t kSyncFrameMode = 0x7F26;
inline constexpr uint16_t kSyncTrigger = 0x7F25;
inline constexpr uint16_t kFlashDelay = 0x0345;  ///< 24 bits, lines.
inline constexpr uint16_t kFlashHigh = 0x034C;   ///< 24 bits, lines.
inline constexpr uint16_t kFlashWidth = 0x034D;  ///< 24 bits, lines.
inline constexpr uint16_t kFrameLengthWord = 0x0156;
inline constexpr uint16_t kPatternEnable = 0xD60E;
// Split phase-detection output.
inline constexpr uint16_t kSplitPDOutput = 0x0254;  ///< 0 luminance out, 3 off.
inline constexpr uint16_t kSplitPDFormat = 0x0255;
inline constexpr uint16_t kSplitPDRegion = 0x0258;  ///< Four 16-bit values.
inline constexpr uint16_t kSplitPDScaling = 0x02A4;
inline constexpr uint16_t kSplitPDScaling2 = 0x02A5;
inline constexpr uint16_t kSplitPDWidth = 0x05B2;  ///< 16 bits, bytes a line.
inline constexpr uint16_t kSplitPDSwitch = 0x0169;
}  // namespace reg

}  // namespace imx503
