// The IMX314 and IMX354 as their I2C bus sees them: address 0x10, 16-bit register addresses sent
// high byte first, 8-bit registers; wider fields lie in consecutive registers, high byte first.
// Both answer 03 14 at register 0x0000; the IMX354 answers 03 54 at 0xD400 once the access code
// (0x30EB = 0x05, 0x30EB = 0x0C, 0x300A-0x300B = 0xFFFF) has been written. The one-time-
// programmable memory (2,176 bytes) is read through a 64-byte window. Register 0x0168 holding the
// line length is this tree's own choice: the chip's documentation names none.
#pragma once

#include <cstdint>

namespace imx314 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint8_t kIdentity[2] = {0x03, 0x14};
inline constexpr uint8_t kImx354Identity[2] = {0x03, 0x54};

namespace reg {
inline constexpr uint16_t kIdentity = 0x0000;
inline constexpr uint16_t kRevisionByte = 0x0002;  ///< Low nibble: silicon revision.
inline constexpr uint16_t kRevision = 0x0008;
inline constexpr uint16_t kVariant = 0x1007;  ///< 0x10 first module form, 0x16 second.
inline constexpr uint16_t kImx354Identity = 0xD400;
inline constexpr uint16_t kModeSelect = 0x0100;
inline constexpr uint16_t kSoftwareReset = 0x0103;
inline constexpr uint16_t kLaneCount = 0x0114;
inline constexpr uint16_t kSyncMode = 0x012C;  ///< 0 free running, 2 master, 3 slave.
inline constexpr uint16_t kTemperatureControl = 0x0140;
inline constexpr uint16_t kTemperature = 0x0141;
inline constexpr uint16_t kContext = 0x0150;
inline constexpr uint16_t kAnalogGain = 0x0157;         ///< Code: gain = 256 / (256 - code).
inline constexpr uint16_t kDigitalGain = 0x0158;        ///< 16-bit, 8.8.
inline constexpr uint16_t kCoarseIntegration = 0x015E;  ///< 16-bit, lines.
inline constexpr uint16_t kFrameLength = 0x0166;        ///< 16-bit, lines.
inline constexpr uint16_t kLineLength = 0x0168;         ///< 16-bit, pixel clocks.
inline constexpr uint16_t kXStart = 0x016C;             ///< 16-bit.
inline constexpr uint16_t kXEnd = 0x016E;
inline constexpr uint16_t kYStart = 0x0170;
inline constexpr uint16_t kYEnd = 0x0172;
inline constexpr uint16_t kOutputWidth = 0x0174;
inline constexpr uint16_t kOutputHeight = 0x0176;
inline constexpr uint16_t kBinning = 0x017D;       ///< 1: vertical binning.
inline constexpr uint16_t kReadoutLines = 0x018C;  ///< 16-bit.

// Clock tree: pixel clock = input / kPrePllDivider x kPllMultiplier (16-bit) / kPixelDivider /
// kSystemDivider; link = input / kLinkPrePllDivider x kLinkPllMultiplier (16-bit).
inline constexpr uint16_t kPixelDivider = 0x0301;
inline constexpr uint16_t kSystemDivider = 0x0303;
inline constexpr uint16_t kPrePllDivider = 0x0304;
inline constexpr uint16_t kLinkPrePllDivider = 0x0305;
inline constexpr uint16_t kPllMultiplier = 0x0306;
inline constexpr uint16_t kLinkPllMultiplier = 0x030C;
inline constexpr uint16_t kLinkUpdate = 0x0314;

inline constexpr uint16_t kFlashControl = 0x0320;
inline constexpr uint16_t kStrobeSetup = 0x0326;
inline constexpr uint16_t kFlashRequest = 0x0328;
inline constexpr uint16_t kStrobeStart = 0x0332;  ///< 16-bit; 0x0333-0x0334 overlaps it.
inline constexpr uint16_t kStrobeCount = 0x0333;
inline constexpr uint16_t kStrobeWidth = 0x033C;  ///< 16-bit.
inline constexpr uint16_t kBlackLevelTotal = 0x041A;
inline constexpr uint16_t kBlackLevelChannels = 0x0422;  ///< 14 bytes.
inline constexpr uint16_t kSecondBlackLevelTotal = 0x0442;
inline constexpr uint16_t kSecondBlackLevelChannels = 0x044A;

// Test patterns: mode 0 off, 1 solid colour (R 0x0602, Gr 0x0604, B 0x0606, Gb 0x0608),
// 2 colour bars, 4 fade, 9 PN9.
inline constexpr uint16_t kTestPatternMode = 0x0600;  ///< 16-bit.
inline constexpr uint16_t kTestPatternRed = 0x0602;
inline constexpr uint16_t kTestPatternGreenR = 0x0604;
inline constexpr uint16_t kTestPatternBlue = 0x0606;
inline constexpr uint16_t kTestPatternGreenB = 0x0608;
inline constexpr uint16_t kTestPatternWidth = 0x0624;
inline constexpr uint16_t kTestPatternHeight = 0x0626;

inline constexpr uint16_t kAccessCode = 0x30EB;
inline constexpr uint16_t kAccessKey = 0x300A;  ///< 16-bit, 0xFFFF.
inline constexpr uint16_t kOtpEnable = 0x3200;
inline constexpr uint16_t kOtpPage = 0x3202;
inline constexpr uint16_t kOtpWindow = 0x3204;  ///< 64 bytes.
inline constexpr uint16_t kSyncOutput = 0x40D5;
inline constexpr uint16_t kSyncPin = 0x40D6;
inline constexpr uint16_t kChargePumpA = 0x452D;
inline constexpr uint16_t kChargePumpB = 0x4531;
inline constexpr uint16_t kAnalogTuningA = 0x4D10;
inline constexpr uint16_t kAnalogTuningB = 0x4E8D;
inline constexpr uint16_t kStrobeSelect = 0x5E6E;  ///< 16-bit.
inline constexpr uint16_t kBlackLevelClamp = 0x617E;
inline constexpr uint16_t kBlackLevelControl = 0xD584;
inline constexpr uint16_t kTestPatternControl = 0xD589;
}  // namespace reg

inline constexpr uint8_t kAccessFirst = 0x05;
inline constexpr uint8_t kAccessSecond = 0x0C;
inline constexpr uint16_t kAccessKeyValue = 0xFFFF;
inline constexpr uint16_t kOtpPageBytes = 64;
inline constexpr uint16_t kOtpBytes = 2176;

}  // namespace imx314
