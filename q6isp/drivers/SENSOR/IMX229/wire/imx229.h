// The IMX229 as its I2C bus sees it: address 0x10, 16-bit register addresses sent high byte
// first, 8-bit registers; wider fields lie in consecutive registers, high byte first. Timing,
// gain and window registers exist twice, as context A at 0x01xx and context B at 0x02xx (add
// kContextStride); register 0x0150 selects the context the sensor runs. The one-time-programmable
// memory (688 bytes used) is read through a 64-byte window after its unlock sequence.
#pragma once

#include <cstdint>

namespace imx229 {

inline constexpr uint8_t kAddress = 0x10;

/// Register 0x0000 reads two bytes: (first & 0x0F) = 2 and second = 0x29.
inline constexpr uint8_t kIdentityLowNibble = 0x02;
inline constexpr uint8_t kIdentitySecond = 0x29;
inline constexpr uint8_t kIdentityNibbleMask = 0x0F;

namespace reg {
inline constexpr uint16_t kIdentity = 0x0000;
inline constexpr uint16_t kModeSelect = 0x0100;     ///< 1 streams, 0 stands by.
inline constexpr uint16_t kSoftwareReset = 0x0103;  ///< 1 resets.
inline constexpr uint16_t kDataFormat = 0x0123;
inline constexpr uint16_t kTemperature = 0x0140;        ///< Bits 0-6 value; write 0x80 to restart.
inline constexpr uint16_t kContext = 0x0150;            ///< 0: registers 0x01xx, 1: 0x02xx.
inline constexpr uint16_t kAnalogGain = 0x0157;         ///< Code: gain = 256 / (256 - code).
inline constexpr uint16_t kDigitalGain = 0x0158;        ///< 16-bit, 8.8.
inline constexpr uint16_t kCoarseIntegration = 0x015A;  ///< 16-bit, lines.
inline constexpr uint16_t kFrameLength = 0x0160;        ///< 16-bit, lines (halved when binned).
inline constexpr uint16_t kLineLength = 0x0162;         ///< 16-bit, pixel clocks.
inline constexpr uint16_t kCropXStart = 0x0164;         ///< 16-bit each: x start, y start,
inline constexpr uint16_t kCropYStart = 0x0168;         ///< x end at 0x0166, y end at 0x016A.
inline constexpr uint16_t kCropXEnd = 0x0166;
inline constexpr uint16_t kCropYEnd = 0x016A;
inline constexpr uint16_t kOutputWidth = 0x016C;
inline constexpr uint16_t kOutputHeight = 0x016E;
inline constexpr uint16_t kOrientation = 0x0172;  ///< Bit 0 mirror, bit 1 flip.
inline constexpr uint16_t kHorizontalBinning = 0x0174;
inline constexpr uint16_t kVerticalBinning = 0x0175;
inline constexpr uint16_t kContextStride = 0x0100;

// Clock tree: pixel clock = input / kPrePllDivider x kPllMultiplier (16-bit) / kPixelDivider /
// kSystemDivider x 2; link = input / kLinkPrePllDivider x kLinkPllMultiplier (16-bit) a lane.
inline constexpr uint16_t kPixelDivider = 0x0301;
inline constexpr uint16_t kSystemDivider = 0x0303;
inline constexpr uint16_t kPrePllDivider = 0x0304;
inline constexpr uint16_t kLinkPrePllDivider = 0x0305;
inline constexpr uint16_t kPllMultiplier = 0x0306;
inline constexpr uint16_t kOutputPixelDivider = 0x0309;
inline constexpr uint16_t kOutputSystemDivider = 0x030B;
inline constexpr uint16_t kLinkPllMultiplier = 0x030C;
inline constexpr uint16_t kLinkUpdate = 0x0314;  ///< 1 takes a new link frequency.

// Flash strobe.
inline constexpr uint16_t kStrobeEnable = 0x0320;
inline constexpr uint16_t kStrobeDelay = 0x0322;
inline constexpr uint16_t kStrobeMode = 0x0324;
inline constexpr uint16_t kStrobeCount = 0x032F;
inline constexpr uint16_t kStrobeWidth = 0x0334;  ///< 16-bit, lines.
inline constexpr uint16_t kStrobeTrigger = 0x0338;

// Test patterns: mode 0 off, 1 solid colour, 2 colour bars, 3 fade, 4 PN9, 5, 6 further forms.
inline constexpr uint16_t kTestPatternMode = 0x0600;  ///< 16-bit.
inline constexpr uint16_t kTestPatternWidth = 0x0624;
inline constexpr uint16_t kTestPatternHeight = 0x0626;

// Access code: 0x30EB = 0x05, 0x0C, then 0x300A = 0x300B = 0xFF, 0x30EB = 0x05, 0x09 unlocks the
// one-time-programmable memory; 0x3200 = 1 enables its read-out.
inline constexpr uint16_t kAccessCode = 0x30EB;
inline constexpr uint16_t kAccessKeyHigh = 0x300A;
inline constexpr uint16_t kAccessKeyLow = 0x300B;
inline constexpr uint16_t kOtpEnable = 0x3200;
inline constexpr uint16_t kOtpPage = 0x3202;    ///< Page number (offset / 64).
inline constexpr uint16_t kOtpWindow = 0x3204;  ///< 64 bytes of the page selected.

inline constexpr uint16_t kBlackLevelControl = 0x4954;
inline constexpr uint16_t kBlackLevelControl2 = 0x4956;
inline constexpr uint16_t kGainTuningA = 0x49A8;  ///< 32-bit.
inline constexpr uint16_t kGainTuningB = 0x49AC;  ///< 32-bit.
inline constexpr uint16_t kCsiTiming = 0xD01F;
}  // namespace reg

inline constexpr uint8_t kAccessFirst = 0x05;
inline constexpr uint8_t kAccessSecond = 0x0C;
inline constexpr uint8_t kAccessOtp = 0x09;
inline constexpr uint8_t kAccessKey = 0xFF;

inline constexpr uint16_t kOtpPageBytes = 64;
inline constexpr uint16_t kOtpBytes = 688;

}  // namespace imx229
