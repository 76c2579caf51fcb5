// The IMX303 as its I2C bus sees it: 16-bit register addresses sent high byte first, 8-bit
// registers, wider values in consecutive registers, most significant byte first. The pixels leave
// over an LPDP link whose auxiliary channel the chip bridges onto its own registers (0xB180-).
#pragma once

#include <cstdint>

namespace imx303 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint32_t kChipNumber = 0x303;
/// Revision code 1 (low nibble of kRevision) is the first engineering sample.
inline constexpr uint8_t kRevisionEs1 = 1;
inline constexpr uint32_t kNvmBytes = 4096;
inline constexpr uint32_t kNvmPageBytes = 64;
/// The input clock of every mode: 1,056 MHz / 4 / 22.
inline constexpr uint32_t kInputClock = 12'000'000;

namespace reg {
inline constexpr uint16_t kIdentity = 0x0002;  ///< Second identification byte.
inline constexpr uint16_t kRevision = 0x0008;  ///< Low nibble: revision code.
inline constexpr uint16_t kModeSelect = 0x0100;
inline constexpr uint16_t kSoftwareReset = 0x0103;
inline constexpr uint16_t kSyncModeA = 0x0108;
inline constexpr uint16_t kSyncModeB = 0x0109;
inline constexpr uint16_t kTemperatureStart = 0x0128;
inline constexpr uint16_t kTemperature = 0x0129;
inline constexpr uint16_t kStrobeEnable = 0x012F;
inline constexpr uint16_t kAnalogGain = 0x0149;         ///< Code: gain = 256 / (256 - code).
inline constexpr uint16_t kDigitalGain = 0x014B;        ///< 32 is 1.0x.
inline constexpr uint16_t kCoarseIntegration = 0x014E;  ///< 16-bit, lines.
inline constexpr uint16_t kSyncDelay = 0x0151;          ///< 24-bit.
inline constexpr uint16_t kFrameLength = 0x0156;        ///< 16-bit, lines.
inline constexpr uint16_t kLineLength = 0x015A;         ///< 16-bit, pixel clocks.
inline constexpr uint16_t kStartX = 0x015C;             ///< 16-bit.
inline constexpr uint16_t kEndX = 0x015E;               ///< 16-bit, inclusive.
inline constexpr uint16_t kWindowYStart = 0x0160;       ///< 16-bit; 0x0162 its end.
inline constexpr uint16_t kWindowYEnd = 0x0162;
inline constexpr uint16_t kStartY = 0x0164;  ///< 16-bit; 0x0166 the end row.
inline constexpr uint16_t kEndY = 0x0166;
inline constexpr uint16_t kOutputWidth = 0x0178;       ///< 16-bit.
inline constexpr uint16_t kOutputHeight = 0x017A;      ///< 16-bit.
inline constexpr uint16_t kReadoutReference = 0x018D;  ///< 24-bit.
inline constexpr uint16_t kShortAnalogGain = 0x0191;
inline constexpr uint16_t kShortDigitalGain = 0x0193;
inline constexpr uint16_t kShortIntegration = 0x0196;  ///< 16-bit.
inline constexpr uint16_t kThumbnail1Enable = 0x01D0;
inline constexpr uint16_t kThumbnail1Decimation = 0x01D1;  ///< 16-bit: x << 8 | y.
inline constexpr uint16_t kThumbnail2Enable = 0x01DC;
inline constexpr uint16_t kThumbnail2Decimation = 0x01DD;
inline constexpr uint16_t kWbClipRed = 0x01E0;   ///< 16-bit.
inline constexpr uint16_t kWbClipBlue = 0x01E6;  ///< 16-bit.
/// Pixel clock = input clock x multiplier / pre-divider. The multiplier is 24 bits wide: the
/// clocks of mode 5 (12 MHz x 41,952 / 625 and 12 MHz x 416,706 / 3,125) need more than 16.
inline constexpr uint16_t kPllPreDivider = 0x0304;   ///< 16-bit.
inline constexpr uint16_t kPllMultiplier = 0x0306;   ///< 24-bit.
inline constexpr uint16_t kBinningEnable = 0x0900;   ///< Bit 0.
inline constexpr uint16_t kBinningFactors = 0x0901;  ///< Horizontal << 4 | vertical.
inline constexpr uint16_t kStrobeA = 0x0340;
inline constexpr uint16_t kStrobeDelay = 0x0347;  ///< Also the input-clock line ratio.
inline constexpr uint16_t kStrobeB = 0x0348;
inline constexpr uint16_t kStrobeC = 0x034F;
inline constexpr uint16_t kStrobeWidth = 0x0359;  ///< 24-bit, lines.
inline constexpr uint16_t kStrobeD = 0x0360;
inline constexpr uint16_t kReadoutOffset = 0x0369;  ///< 24-bit.
inline constexpr uint16_t kLinkEnable = 0x0500;
inline constexpr uint16_t kLinkOutput = 0x0510;
inline constexpr uint16_t kLinkMode = 0x0511;  ///< 0x82 single stream; 2 two streams.
inline constexpr uint16_t kLinkScrambler = 0x051D;
inline constexpr uint16_t kLinkLanes = 0x0524;
inline constexpr uint16_t kLinkUpdate = 0x0525;  ///< Strobe: apply the link settings.
inline constexpr uint16_t kLinkRate = 0x0528;    ///< 16-bit, 200 kHz units.
inline constexpr uint16_t kLinkClock = 0x052C;
inline constexpr uint16_t kAgileStart = 0x0550;
inline constexpr uint16_t kAgileControlLow = 0x0551;
inline constexpr uint16_t kAgileWordA = 0x0554;  ///< 16-bit.
inline constexpr uint16_t kAgileWordB = 0x0556;  ///< 16-bit.
inline constexpr uint16_t kAgileLines = 0x055C;
inline constexpr uint16_t kAgileByte = 0x0564;
inline constexpr uint16_t kAgileControlHigh = 0x0567;
inline constexpr uint16_t kLinkResult = 0x05C4;   ///< 4 bytes after training.
inline constexpr uint16_t kTestPattern = 0x0600;  ///< 16-bit.
inline constexpr uint16_t kTestPatternColourBars = 0x0601;
inline constexpr uint16_t kSolidRed = 0x0602;  ///< 16-bit each: R, Gr, B, Gb.
inline constexpr uint16_t kSolidGr = 0x0604;
inline constexpr uint16_t kSolidBlue = 0x0606;
inline constexpr uint16_t kSolidGb = 0x0608;
inline constexpr uint16_t kAccessCode = 0x30EB;
inline constexpr uint16_t kAccessA = 0x300A;
inline constexpr uint16_t kAccessB = 0x300B;
inline constexpr uint16_t kBlcClamp = 0x7140;
inline constexpr uint16_t kBlcControl = 0xD907;
inline constexpr uint16_t kStandby = 0xD540;
inline constexpr uint16_t kSyncPin = 0x4125;
inline constexpr uint16_t kSyncRoute = 0x4126;
inline constexpr uint16_t kPatchReady = 0xAA33;
inline constexpr uint16_t kSwing = 0xC207;
inline constexpr uint16_t kMultiStream = 0xB000;
}  // namespace reg

/// The module memory: select a page, start, poll the status bit, read the 64-byte window.
namespace nvm {
inline constexpr uint16_t kStart = 0x3200;
inline constexpr uint16_t kStatus = 0x3201;  ///< Bit 0: the page is loaded.
inline constexpr uint16_t kPage = 0x3202;
inline constexpr uint16_t kWindow = 0x3204;
inline constexpr uint16_t kEcc = 0x3300;  ///< 0x21 with error correction, 0x29 without.
inline constexpr uint8_t kEccOn = 0x21;
inline constexpr uint8_t kEccOff = 0x29;
}  // namespace nvm

/// The auxiliary-channel bridge: a 20-bit DPCD address, a command, a ready flag, a 3-byte
/// reply status (first byte 1: acknowledged) and up to 16 data bytes.
namespace aux {
inline constexpr uint16_t kAddress = 0xB180;  ///< Bits 19-16 in the low nibble, then 15-8, 7-0.
inline constexpr uint16_t kCommand = 0xB183;
inline constexpr uint16_t kStatus = 0xB184;
inline constexpr uint16_t kReady = 0xB188;
inline constexpr uint16_t kData = 0xB190;
inline constexpr uint8_t kStart = 0x80;
inline constexpr uint8_t kWrite = 0x40;
inline constexpr uint8_t kAcknowledged = 1;
inline constexpr uint32_t kMaxBytes = 16;
}  // namespace aux

}  // namespace imx303
