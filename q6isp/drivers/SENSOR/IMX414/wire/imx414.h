// The IMX414 as the bus sees it, and the registers it shares with the IMX514 of the same family.
// One I2C address, 16-bit register addresses sent high byte first, 8-bit registers; a wider field
// lies in consecutive registers, high byte first.
//
// The chip starts only after a boot sequence of register writes: a clock section, a certificate,
// a patch that ends by writing the host's public key into the key template and then 1 to the two
// boot triggers, and an optional second patch. A provisioned chip carries a 16-byte unique id and,
// once booted, offers two 64-byte public keys.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace imx414 {

inline constexpr uint8_t kAddress = 0x10;
inline constexpr uint16_t kChipNumber = 0x414;
/// The input clock of every mode: 1,056 MHz / 4 / 30.
inline constexpr uint32_t kInputClock = 8'800'000;

/// The 8 identification bytes from kIdentity: model high and low, frev0 at +2, frev1 at +7.
namespace identity {
inline constexpr uint16_t kIdentity = 0xFFC7;
inline constexpr uint16_t kFrev0 = 0xFFC9;
inline constexpr uint16_t kFrev1 = 0xFFCE;
inline constexpr uint8_t kBytes = 8;
inline constexpr uint8_t kModelHigh = 0x04;
inline constexpr uint8_t kModelLow = 0x14;
inline constexpr uint8_t kFrev0Offset = 2;
inline constexpr uint8_t kFrev1Offset = 7;
/// frev1 of the ES2 silicon.
inline constexpr uint8_t kEs2Frev1 = 1;
}  // namespace identity

/// Streaming, timing, gains and windows.
namespace reg {
inline constexpr uint16_t kFrameCount = 0x0018;
inline constexpr uint16_t kModeSelect = 0x0100;  ///< 1 streaming, 0 standby.
inline constexpr uint16_t kNvmPrepare = 0x0101;  ///< Written 0 before NVM access.
/// Bit 0: back to the power-up state, streaming stopped. The reset list starts with it.
inline constexpr uint16_t kSoftwareReset = 0x0103;
inline constexpr uint16_t kSyncMode = 0x0108;     ///< 0 none, 2 master, 3 slave.
inline constexpr uint16_t kStreamFlags = 0x012C;  ///< 16-bit; 0x0101 at streaming start.
inline constexpr uint16_t kTemperature = 0x012E;  ///< 16-bit.
inline constexpr uint16_t kAnalogGain = 0x0149;
inline constexpr uint16_t kDigitalGain = 0x014A;        ///< 16-bit.
inline constexpr uint16_t kCoarseIntegration = 0x014D;  ///< 24-bit, lines.
inline constexpr uint16_t kFrameLength = 0x0155;        ///< 24-bit, lines.
inline constexpr uint16_t kLineLength = 0x015A;         ///< 16-bit, pixel clocks.
/// The readout window, 16-bit each, inclusive corners.
inline constexpr uint16_t kStartX = 0x015C;
inline constexpr uint16_t kEndX = 0x015E;
inline constexpr uint16_t kStartY = 0x0164;
inline constexpr uint16_t kEndY = 0x0166;
/// 0 reads every pixel, 1 bins two.
inline constexpr uint16_t kHorizontalBinning = 0x0170;
inline constexpr uint16_t kVerticalBinning = 0x0171;
inline constexpr uint16_t kOutputWidth = 0x0178;
inline constexpr uint16_t kOutputHeight = 0x017A;
inline constexpr uint16_t kBlackClampA = 0x0180;
inline constexpr uint16_t kBlackClampB = 0x0181;
inline constexpr uint16_t kSifrReadout = 0x018A;          ///< 4 on, 0 off.
inline constexpr uint16_t kSecondExposureStart = 0x018D;  ///< 24-bit.
inline constexpr uint16_t kSecondAnalogGain = 0x0191;
inline constexpr uint16_t kSecondDigitalGain = 0x0192;
inline constexpr uint16_t kSecondCoarseIntegration = 0x0195;
/// Pixel clock = input clock x multiplier / pre-divider, 16-bit each: every mode's
/// 820,800,000 Hz is 8.8 MHz x 1,026 / 11.
inline constexpr uint16_t kPllPreDivider = 0x0304;
inline constexpr uint16_t kPllMultiplier = 0x0306;
inline constexpr uint16_t kBlackTotal = 0x0400;
inline constexpr uint16_t kBlackChannels = 0x0404;
inline constexpr uint16_t kBlackFineTotal = 0x04B5;
inline constexpr uint16_t kBlackFineChannels = 0x04DD;
inline constexpr uint16_t kTestPattern = 0x0600;  ///< 16-bit mode.
inline constexpr uint16_t kTestRed = 0x0602;
inline constexpr uint16_t kTestGreenRed = 0x0604;
inline constexpr uint16_t kTestBlue = 0x0606;
inline constexpr uint16_t kTestGreenBlue = 0x0608;
inline constexpr uint16_t kTestWindowX = 0x0620;
inline constexpr uint16_t kTestWindowY = 0x0622;
inline constexpr uint16_t kTestWindowWidth = 0x0624;
inline constexpr uint16_t kTestWindowHeight = 0x0626;
inline constexpr uint16_t kLinkTestPattern = 0x099C;  ///< ES2.
/// The three registers written, in this order, before a test pattern is switched off.
inline constexpr uint16_t kPatternOffFirst = 0x30EB;
inline constexpr uint16_t kPatternOffSecond = 0x300A;
inline constexpr uint16_t kPatternOffThird = 0xD589;
inline constexpr uint16_t kOperationMode = 0x1304;  ///< 4 bytes, diagnostics.
}  // namespace reg

/// The LPDP transmitter and its auxiliary-channel bridge.
namespace link {
inline constexpr uint16_t kMainEnable = 0x0500;
inline constexpr uint16_t kLinkEnable = 0x0510;
inline constexpr uint16_t kConfiguration = 0x0511;  ///< 0x81 + lane field, or 0x80.
inline constexpr uint16_t kOutputLevelA = 0x0518;
inline constexpr uint16_t kOutputLevelB = 0x0519;
inline constexpr uint16_t kRateApply = 0x0525;  ///< 16-bit 0x0101 after a rate code.
inline constexpr uint16_t kRateCode = 0x0528;   ///< 16-bit, 200 kHz units of link bit rate.
inline constexpr uint16_t kPowerManagement = 0x0550;
inline constexpr uint16_t kStatus = 0x05C4;  ///< 4 bytes.
inline constexpr uint16_t kLanePolarity = 0x05D4;
inline constexpr uint16_t kAuxAddressHigh = 0x05E0;  ///< Bits 16-19 of the DPCD address.
inline constexpr uint16_t kAuxAddressMiddle = 0x05E1;
inline constexpr uint16_t kAuxAddressLow = 0x05E2;
inline constexpr uint16_t kAuxCommand = 0x05E3;  ///< Bit 7 read, bits 0-3 length - 1.
inline constexpr uint16_t kAuxStatus = 0x05E4;   ///< 3 bytes; the first 1 on success.
inline constexpr uint16_t kAuxReady = 0x05E8;
inline constexpr uint16_t kAuxData = 0x05F0;
inline constexpr uint16_t kChargePumpA = 0x060D;
inline constexpr uint16_t kChargePumpB = 0x0611;
inline constexpr uint8_t kAuxRead = 0x80;
inline constexpr base::Field kAuxLength{.shift = 0, .width = 4};  ///< Length - 1.
/// The longest AUX read the data window holds.
inline constexpr uint8_t kAuxMaxRead = 15;
}  // namespace link

/// Secure boot.
namespace boot {
inline constexpr uint16_t kTriggerA = 0x1103;
inline constexpr uint16_t kTriggerB = 0x1113;
inline constexpr uint16_t kClockA = 0x1210;
inline constexpr uint16_t kClockB = 0x1211;
inline constexpr uint16_t kState = 0x1300;  ///< 0x1300-0x133F.
inline constexpr uint8_t kStateBytes = 0x40;
inline constexpr uint16_t kFuseType = 0x1303;   ///< 8 or 4 on ES2.
inline constexpr uint16_t kBootFlags = 0x1307;  ///< Bit 1: already booted.
inline constexpr uint16_t kStateWordA = 0x130B;
inline constexpr uint16_t kUniqueId = 0x1310;  ///< 16 bytes; all zero when not provisioned.
inline constexpr uint8_t kUniqueIdBytes = 16;
inline constexpr uint16_t kProgress = 0x1330;   ///< 4 bytes (IMX514: 8).
inline constexpr uint16_t kFirstKey = 0x1380;   ///< 64 bytes.
inline constexpr uint16_t kSecondKey = 0x13C0;  ///< 64 bytes.
inline constexpr uint8_t kKeyBytes = 64;
/// The host-key template: 64 consecutive registers, one key byte each.
inline constexpr uint16_t kHostKeyTemplate = 0x1440;
inline constexpr uint8_t kHostKeyBytes = 64;
/// The state word's completion bits: booted and authenticated; the first two alone on a chip
/// that is not provisioned.
inline constexpr uint64_t kBootedProvisioned = 0x213;
inline constexpr uint64_t kBootedPlain = 0x210;
inline constexpr base::Bit kAlreadyBooted{49};
}  // namespace boot

/// The NVM: 5,120 bytes behind a 64-byte page window.
namespace nvm {
inline constexpr uint16_t kStart = 0xE000;
inline constexpr uint16_t kStatus = 0xE001;  ///< Bit 0: ready.
inline constexpr uint16_t kPage = 0xE002;
inline constexpr uint16_t kWindow = 0xE004;    ///< 64 bytes; the first 4 hold the header.
inline constexpr uint16_t kReadMode = 0xE100;  ///< 0x29 (IMX514: 0x21).
inline constexpr uint16_t kBytes = 5120;
inline constexpr uint8_t kPageBytes = 64;
inline constexpr base::Bit kReady{0};
}  // namespace nvm

}  // namespace imx414
