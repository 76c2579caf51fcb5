// The IMX405 as its I2C bus sees it: 16-bit register addresses high byte first, 8-bit registers,
// wider values in consecutive registers, most significant byte first. The image leaves over an
// LPDP link whose auxiliary channel the chip bridges at 0x05E0-0x05FF. The IMX505 has the same map.
#pragma once

#include <cstdint>

namespace imx405 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint32_t kChipNumber = 0x405;
inline constexpr uint8_t kIdentity[2] = {0x04, 0x05};
inline constexpr uint32_t kNvmBytes = 6144;
inline constexpr uint32_t kNvmPageBytes = 64;
/// Input clock of the tables: 1,056 MHz / 4 / 22.
inline constexpr uint32_t kInputClock = 12'000'000;

namespace reg {
inline constexpr uint16_t kIdentity = 0x0000;  ///< 2 bytes.
inline constexpr uint16_t kSecondIdentity = 0x0002;
inline constexpr uint16_t kRevision = 0x0008;  ///< Bits 0-3.
inline constexpr uint16_t kFrameCounter = 0x0018;
inline constexpr uint16_t kModeSelect = 0x0100;
inline constexpr uint16_t kSoftwareReset = 0x0103;
inline constexpr uint16_t kSyncMode = 0x0108;  ///< 16-bit.
inline constexpr uint16_t kFrameSkip = 0x0110;
inline constexpr uint16_t kSifrSkipRatio = 0x0111;
inline constexpr uint16_t kInputClockSetting = 0x0124;  ///< 16-bit: 0x1800 for 24 MHz.
inline constexpr uint16_t kTemperatureStart = 0x0129;
inline constexpr uint16_t kTemperature = 0x012A;  ///< 16-bit raw.
inline constexpr uint16_t kStrobeEnable = 0x012F;
inline constexpr uint16_t kAnalogGain = 0x0149;         ///< Code: gain = 256 / (256 - code).
inline constexpr uint16_t kDigitalGain = 0x014B;        ///< 32 is 1.0x.
inline constexpr uint16_t kCoarseIntegration = 0x014D;  ///< 24-bit, lines.
inline constexpr uint16_t kFrameLength = 0x0155;        ///< 24-bit, lines.
inline constexpr uint16_t kLineLength = 0x015A;         ///< 16-bit, pixel clocks.
inline constexpr uint16_t kStartX = 0x015C;             ///< 16-bit.
inline constexpr uint16_t kWindowFirst = 0x0160;        ///< Start, end of the first exposure.
inline constexpr uint16_t kWindowSecond = 0x0164;       ///< Start, end of the second exposure.
inline constexpr uint16_t kStartY = 0x0164;             ///< 16-bit.
inline constexpr uint16_t kGridOffset = 0x0176;         ///< 16-bit.
inline constexpr uint16_t kOutputWidth = 0x0178;        ///< 16-bit.
inline constexpr uint16_t kOutputHeight = 0x017A;       ///< 16-bit.
inline constexpr uint16_t kSecondOffset = 0x018D;       ///< 24-bit.
inline constexpr uint16_t kShortAnalogGain = 0x0191;
inline constexpr uint16_t kShortDigitalGain = 0x0193;
inline constexpr uint16_t kShortIntegration = 0x0195;  ///< 24-bit.
inline constexpr uint16_t kThumbnail1Enable = 0x01D0;
inline constexpr uint16_t kThumbnail1Decimation = 0x01D1;  ///< 16-bit: h << 8 | v.
inline constexpr uint16_t kThumbnail2Enable = 0x01DC;
inline constexpr uint16_t kThumbnail2Decimation = 0x01DD;
inline constexpr uint16_t kPllPreDivider =
    0x0304;  ///< Pixel clock = input / this x the multiplier.
inline constexpr uint16_t kPllMultiplier = 0x0306;  ///< 16-bit.
inline constexpr uint16_t kBinningEnable = 0x0900;
inline constexpr uint16_t kBinningFactors = 0x0901;  ///< 0x22 for 2 x 2, 0x11 none.
inline constexpr uint16_t kEndX = 0x015E;            ///< 16-bit.
inline constexpr uint16_t kStrobeA = 0x0340;
inline constexpr uint16_t kStrobeDelayMode = 0x0347;  ///< Also the input-clock line ratio.
inline constexpr uint16_t kStrobeB = 0x0348;
inline constexpr uint16_t kStrobeC = 0x034F;
inline constexpr uint16_t kStrobeWidth = 0x0359;  ///< 24-bit, lines.
inline constexpr uint16_t kStrobeD = 0x0360;
inline constexpr uint16_t kStrobeDelay = 0x0365;   ///< 24-bit, lines.
inline constexpr uint16_t kReceiverLine = 0x03C1;  ///< 24-bit.
inline constexpr uint16_t kBlackTotalEs1 = 0x0418;
inline constexpr uint16_t kBlackChannelsEs1 = 0x041C;
inline constexpr uint16_t kBlackSecondTotalEs1 = 0x0471;
inline constexpr uint16_t kBlackSecondChannelsEs1 = 0x0479;
inline constexpr uint16_t kBlackTotal = 0x0400;
inline constexpr uint16_t kBlackChannels = 0x0404;
inline constexpr uint16_t kBlackSecondTotal = 0x04B5;
inline constexpr uint16_t kBlackSecondChannels = 0x04BD;
inline constexpr uint16_t kLinkEnable = 0x0500;
inline constexpr uint16_t kLinkOutput = 0x0510;
inline constexpr uint16_t kLinkMode = 0x0511;
inline constexpr uint16_t kLinkLaneSetup = 0x0514;
inline constexpr uint16_t kHsOutputVoltage = 0x0518;  ///< (mV - 100) / 25.
inline constexpr uint16_t kLinkScrambler = 0x051D;
inline constexpr uint16_t kLinkLanes = 0x0524;
inline constexpr uint16_t kLinkUpdate = 0x0525;  ///< Strobe 1; 16-bit 0x0101 on the IMX505.
inline constexpr uint16_t kLinkRate = 0x0528;    ///< 16-bit, 200 kHz units.
inline constexpr uint16_t kLinkClock = 0x052C;
inline constexpr uint16_t kAgileEnable = 0x0550;
inline constexpr uint16_t kAgileStepA = 0x0551;
inline constexpr uint16_t kAgileStepB = 0x0552;
inline constexpr uint16_t kLinkResult = 0x05C4;   ///< 4 bytes.
inline constexpr uint16_t kTestPattern = 0x0600;  ///< 16-bit.
inline constexpr uint16_t kSolidRed = 0x0602;     ///< 16-bit each: R, Gr, B, Gb.
inline constexpr uint16_t kSolidGr = 0x0604;
inline constexpr uint16_t kSolidBlue = 0x0606;
inline constexpr uint16_t kSolidGb = 0x0608;
inline constexpr uint16_t kAccessCode = 0x30EB;
inline constexpr uint16_t kAccessA = 0x300A;
inline constexpr uint16_t kAccessB = 0x300B;
inline constexpr uint16_t kPostInit = 0x5204;
inline constexpr uint16_t kStrobeOutput = 0x5211;
inline constexpr uint16_t kBlcClamp = 0x7140;
inline constexpr uint16_t kBlcControl = 0xD907;
inline constexpr uint16_t kStandby = 0xD640;
}  // namespace reg

/// The module memory: select a page, start, read the status (bit 0: loaded), read the window.
namespace nvm {
inline constexpr uint16_t kStart = 0x3200;
inline constexpr uint16_t kStatus = 0x3201;
inline constexpr uint16_t kPage = 0x3202;
inline constexpr uint16_t kWindow = 0x3204;
inline constexpr uint16_t kEcc = 0x3300;
inline constexpr uint8_t kEccOn = 0x21;
inline constexpr uint8_t kEccOff = 0x29;
}  // namespace nvm

/// The auxiliary-channel bridge: a 20-bit DPCD address and a command, a 3-byte status (first
/// byte 1: acknowledged), a ready flag and up to 15 data bytes.
namespace aux {
inline constexpr uint16_t kAddress = 0x05E0;  ///< Bits 19-16, then 15-8, 7-0.
inline constexpr uint16_t kCommand = 0x05E3;  ///< 0x80 | (length - 1).
inline constexpr uint16_t kStatus = 0x05E4;
inline constexpr uint16_t kReady = 0x05E8;
inline constexpr uint16_t kData = 0x05F0;
inline constexpr uint16_t kEnd = 0x05FF;
inline constexpr uint8_t kStart = 0x80;
inline constexpr uint8_t kAcknowledged = 1;
inline constexpr uint32_t kMaxBytes = 15;
}  // namespace aux

}  // namespace imx405
