// The IMX343 image sensor as its I2C bus sees it: one 7-bit device address, 16-bit register
// addresses sent high byte first, 8-bit registers whose wider quantities lie in consecutive
// registers with the most significant byte at the lowest address. The driver and the chip model
// share these numbers; nothing else.
//
// The timing block (line length, PLL words, binning) is the one a mode list sets besides the
// frame length and windows; the manufacturer-register access sequence and the PLL input clock are
// synthetic (see the comments there).
#pragma once

#include <cstdint>

namespace imx343 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint16_t kChipId = 0x343;
inline constexpr uint8_t kIdentityHigh = 0x03;  ///< Register 0x0000.
inline constexpr uint8_t kIdentityLow = 0x43;   ///< Register 0x0001.

namespace reg {
inline constexpr uint16_t kIdentity = 0x0000;   ///< Two bytes.
inline constexpr uint16_t kRevision2 = 0x0002;  ///< Bits 7-6: chip sub-version.
inline constexpr uint16_t kRevision = 0x0008;   ///< Bits 3-0: the sensor generation.
inline constexpr uint16_t kStreamControl = 0x0100;
inline constexpr uint16_t kStreamStartEarly = 0x71C3;  ///< Stream on for generations 0 and 1.
inline constexpr uint16_t kSoftwareReset = 0x0103;
inline constexpr uint16_t kMultiSyncMode = 0x0108;
inline constexpr uint16_t kMultiSyncOutput = 0x0109;
inline constexpr uint16_t kFrameSkipInterval = 0x0110;
inline constexpr uint16_t kSifrSkipRatio = 0x0111;
inline constexpr uint16_t kTemperatureLatch = 0x0128;  ///< Write 1 to start the next reading.
inline constexpr uint16_t kTemperature = 0x0129;
inline constexpr uint16_t kStrobeControl = 0x012F;
inline constexpr uint16_t kAnalogGain = 0x0149;
inline constexpr uint16_t kDigitalGain = 0x014B;
inline constexpr uint16_t kCoarseIntegration = 0x014D;  ///< Three bytes, lines.
inline constexpr uint16_t kMultiSyncDelay = 0x0151;     ///< Three bytes, lines.
inline constexpr uint16_t kFrameLength = 0x0155;        ///< Three bytes, lines.
inline constexpr uint16_t kReadoutXStart = 0x015C;      ///< 16 bits each from here.
inline constexpr uint16_t kReadoutXEnd = 0x015E;
inline constexpr uint16_t kReadoutYStart = 0x0160;
inline constexpr uint16_t kReadoutYEnd = 0x0162;
inline constexpr uint16_t kSecondYStart = 0x0164;
inline constexpr uint16_t kSecondYEnd = 0x0166;
inline constexpr uint16_t kSnapshot0 = 0x0174;
inline constexpr uint16_t kSnapshot1 = 0x0176;
inline constexpr uint16_t kOutputWidth = 0x0178;
inline constexpr uint16_t kOutputHeight = 0x017A;
inline constexpr uint16_t kSifrFrameLength = 0x018D;  ///< Three bytes.
inline constexpr uint16_t kSifrAnalogGain = 0x0191;
inline constexpr uint16_t kSifrDigitalGain = 0x0193;
inline constexpr uint16_t kSifrCoarseIntegration = 0x0195;  ///< Three bytes.
inline constexpr uint16_t kThumbnailEnable = 0x01D0;
inline constexpr uint16_t kThumbnailDivisors = 0x01D1;  ///< Horizontal high byte, vertical low.
inline constexpr uint16_t kSecondStreamEnable = 0x01DC;
inline constexpr uint16_t kSecondStreamDivisors = 0x01DD;
inline constexpr uint16_t kWhiteBalanceClipRed = 0x01E0;
inline constexpr uint16_t kWhiteBalanceClipBlue = 0x01E6;
// Strobe output.
inline constexpr uint16_t kStrobeEnable = 0x0340;
inline constexpr uint16_t kStrobeHighPeriod1Line = 0x0347;
inline constexpr uint16_t kStrobeArm = 0x0348;
inline constexpr uint16_t kStrobeMode = 0x034C;
inline constexpr uint16_t kStrobeModeEarly1 = 0x034D;
inline constexpr uint16_t kStrobeModeEarly2 = 0x034F;
inline constexpr uint16_t kStrobeHighPeriod = 0x0359;  ///< Three bytes, lines.
inline constexpr uint16_t kStrobeTrigger = 0x0360;
inline constexpr uint16_t kStrobeDelay = 0x0365;  ///< Three bytes, lines.
inline constexpr uint16_t kStrobeDelayEnable = 0x5211;
// Quiet times: four three-byte registers.
inline constexpr uint16_t kQuietTime0 = 0x0369;
inline constexpr uint16_t kQuietTime1 = 0x036D;
inline constexpr uint16_t kQuietTime2 = 0x0371;
inline constexpr uint16_t kQuietTime3 = 0x0375;
// Black level.
inline constexpr uint16_t kBlackLevelTotal = 0x0400;  ///< Two bytes, signed.
inline constexpr uint16_t kBlackLevelEvmTotal = 0x0402;
inline constexpr uint16_t kBlackLevelColours = 0x0404;  ///< Four two-byte values.
inline constexpr uint16_t kBlackLevelEvmColours = 0x040C;
inline constexpr uint16_t kSifrBlackLevelTotal = 0x04B5;    ///< Sign byte and two bytes.
inline constexpr uint16_t kSifrBlackLevelColours = 0x04BD;  ///< Four such triples.
inline constexpr uint16_t kBlackLevelClamp1 = 0x7511;
inline constexpr uint16_t kBlackLevelClamp2 = 0x7514;
inline constexpr uint16_t kBlackLevelClamp3 = 0x7523;
// LPDP transmitter and its AUX channel.
inline constexpr uint16_t kLpdpEnable = 0x0500;
inline constexpr uint16_t kLpdpLinkSetting = 0x0511;
inline constexpr uint16_t kLpdpLinkStart = 0x0510;
inline constexpr uint16_t kHsOutputLevel = 0x0518;  ///< Four lanes, 0x0518-0x051B.
inline constexpr uint16_t kLpdpLink1 = 0x051D;
inline constexpr uint16_t kLpdpLink2 = 0x0524;
inline constexpr uint16_t kLpdpFrequencyUpdate = 0x0525;
inline constexpr uint16_t kLpdpFrequency = 0x0528;  ///< 16 bits, units of 200 kHz.
inline constexpr uint16_t kLpdpLink3 = 0x052C;
inline constexpr uint16_t kLpdpTransmitter550 = 0x0550;
inline constexpr uint16_t kLpdpTransmitter551 = 0x0551;
inline constexpr uint16_t kLpdpTransmitter552 = 0x0552;
inline constexpr uint16_t kTrainingResult = 0x05C4;  ///< Four bytes: 'M', 0, and two status bytes.
inline constexpr uint16_t kPrbsControl = 0x05D4;
inline constexpr uint16_t kAuxAddress = 0x05E0;  ///< Bits 19-16, 15-8, 7-0 of the DPCD address.
inline constexpr uint16_t kAuxCommand = 0x05E3;  ///< 0x80 | (length - 1).
inline constexpr uint16_t kAuxStatus = 0x05E4;   ///< Three bytes; the first reads 1 on success.
inline constexpr uint16_t kAuxReady = 0x05E8;
inline constexpr uint16_t kAuxData = 0x05F0;  ///< Up to 16 bytes.
inline constexpr uint16_t kAuxWindowFirst = 0x05E0;
inline constexpr uint16_t kAuxWindowLast = 0x05FF;
inline constexpr uint16_t kLinkPowerDown = 0xD640;
// Test patterns.
inline constexpr uint16_t kTestPattern = 0x0600;  ///< 16 bits.
inline constexpr uint16_t kSolidRed = 0x0602;     ///< 16 bits each, 10-bit levels.
inline constexpr uint16_t kSolidGreenRed = 0x0604;
inline constexpr uint16_t kSolidBlue = 0x0606;
inline constexpr uint16_t kSolidGreenBlue = 0x0608;
// Miscellaneous settings written after every initialisation.
inline constexpr uint16_t kAnalogSetting = 0x300F;
inline constexpr uint16_t kOutputSetting = 0x5204;
inline constexpr uint16_t kIdleTemperatureEnable = 0x5800;
// NVM access.
inline constexpr uint16_t kNvmTrigger = 0x3200;  ///< Write 1: load the selected page.
inline constexpr uint16_t kNvmStatus = 0x3201;   ///< Bit 0: the page is ready.
inline constexpr uint16_t kNvmPage = 0x3202;
inline constexpr uint16_t kNvmWindow = 0x3204;  ///< 64 bytes, 0x3204-0x3243.
inline constexpr uint16_t kNvmEcc = 0x3300;
// Timing block: what a mode list sets besides frame length, windows and output size.
inline constexpr uint16_t kLineLength = 0x0342;  ///< 16 bits, pixel clocks a line.
inline constexpr uint16_t kPllPostDivider = 0x0301;
inline constexpr uint16_t kPllPreDivider = 0x0305;
inline constexpr uint16_t kPllMultiplier = 0x0306;  ///< 16 bits.
inline constexpr uint16_t kBinningEnable = 0x0900;  ///< 1: 2 x 2 binned read-out.
inline constexpr uint16_t kBinningType = 0x0901;    ///< 0x22 when binned, else 0x11.
}  // namespace reg

/// What 0x0108 holds in each synchronisation role.
inline constexpr uint8_t kMultiSyncAlone = 0x00, kMultiSyncMaster = 0x02, kMultiSyncSlave = 0x03;

inline constexpr uint8_t kNvmPageBytes = 64;
inline constexpr uint16_t kNvmBytes = 4096;
inline constexpr uint8_t kNvmEccOff = 0x29;
inline constexpr uint8_t kNvmEccOn = 0x21;
inline constexpr uint8_t kAuxReadCommand = 0x80;

/// SYNTHETIC: the PLL input clock that the PLL words of the synthetic mode lists assume: pixel
/// clock = kPllInputHz / pre-divider × multiplier / post-divider.
inline constexpr uint32_t kPllInputHz = 24'000'000;

/// SYNTHETIC: the manufacturer-register access sequence, four writes (two to the first register,
/// then one to each of two more). Made up for the rig, with no maker's data behind it; the chip
/// model takes it as the key to its manufacturer registers. Replace for real silicon.
struct AccessWrite {
  uint16_t reg;
  uint8_t value;
};
inline constexpr AccessWrite kAccessSequence[4] = {
    {0x3000, 0x5A}, {0x3000, 0xA5}, {0x3001, 0x34}, {0x3002, 0x3C}};

}  // namespace imx343
