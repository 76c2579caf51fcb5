// The VD56G0 infrared sensor as the bus sees it. One I2C address, 16-bit register addresses
// sent high byte first, 8-bit registers; a 16-bit value lies in two registers, high byte first.
//
// The chip runs firmware of its own. From power-up it walks the boot states of kState: the
// clock section takes it to 4, the certificate, patch and second-patch sections set their
// progress bits, the start command (kBootCommand = kStartFirmware) takes it to software standby
// (7); streaming is 8. A provisioned chip (kSystemStatus bit 3) also offers a 56-byte public key
// and accepts the host's through the key-upload window.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace vd56g0 {

inline constexpr uint8_t kAddress = 0x18;
inline constexpr uint16_t kChipNumber = 0xD56;

/// Device ids read from kDeviceId: the VD56G0, its BA sibling and the VD56G2.
namespace identity {
inline constexpr uint16_t kDeviceId = 0x0000;  ///< 16-bit id, then major and minor revision.
inline constexpr uint16_t kVd56g0 = 0x5060;
inline constexpr uint16_t kVd56g0Ba = 0x5061;
inline constexpr uint16_t kVd56g2 = 0x5062;
inline constexpr uint8_t kMajorA = 0x0A;
inline constexpr uint8_t kMajorB = 0x0B;
}  // namespace identity

namespace reg {
inline constexpr uint16_t kVersion = 0x0026;       ///< NVM/version byte.
inline constexpr uint16_t kSystemStatus = 0x00A7;  ///< Bit 0 up, bit 3 provisioned.
inline constexpr uint16_t kBootStatus = 0x00A8;    ///< 16-bit; bit 6 patch accepted.
inline constexpr uint16_t kBootProgress = 0x00A9;  ///< Bit 1 certificate, bit 4 epoch.
inline constexpr uint16_t kState = 0x00AC;
inline constexpr uint16_t kTemperature = 0x00B0;  ///< 16-bit.
inline constexpr uint16_t kNvmStatus = 0x00B2;    ///< Bit 2 ready.
inline constexpr uint16_t kKeyStatus = 0x00B8;    ///< Bit 2 sensor key, bit 4 host key.
inline constexpr uint16_t kFrameCount = 0x00C1;   ///< 16-bit.
inline constexpr uint16_t kBootCommand = 0x0100;
inline constexpr uint16_t kTemperatureRequest = 0x0101;
inline constexpr uint16_t kStreamCommand = 0x0102;
inline constexpr uint16_t kMiscA = 0x0122;
inline constexpr uint16_t kMiscB = 0x0124;
inline constexpr uint16_t kOutputSetup = 0x0125;  ///< 0x0125-0x0128.
inline constexpr uint16_t kLineLength = 0x0120;   ///< 16-bit.
inline constexpr uint16_t kTestPattern = 0x012E;  ///< 16-bit: 0x0100 enable, low byte code.
inline constexpr uint16_t kTestPatternCompanion = 0x013A;
inline constexpr uint16_t kModeSetting = 0x0140;
inline constexpr uint16_t kCoarseIntegration = 0x0146;  ///< 16-bit.
inline constexpr uint16_t kAnalogGain = 0x014A;
inline constexpr uint16_t kDigitalGain = 0x014B;    ///< 16-bit.
inline constexpr uint16_t kFrameLength = 0x015E;    ///< 16-bit.
inline constexpr uint16_t kOutputWidth = 0x0162;    ///< 16-bit.
inline constexpr uint16_t kOutputHeight = 0x0166;   ///< 16-bit.
inline constexpr uint16_t kPllMultiplier = 0x0304;  ///< 3 bytes, then kPllApply.
inline constexpr uint16_t kPllApply = 0x0307;
inline constexpr uint16_t kChargePump = 0x030D;  ///< 0x030D-0x030E, the code in both.
inline constexpr uint16_t kNvmWindow = 0x0310;   ///< + n: byte n of the NVM.
inline constexpr uint16_t kSensorKey = 0x0037;   ///< 56 bytes.
inline constexpr uint16_t kNvmRevision = 0x04AC;
inline constexpr uint16_t kNonce = 0x0722;     ///< 8 bytes, most significant first.
inline constexpr uint16_t kHostKey = 0x072A;   ///< 56 bytes.
inline constexpr uint16_t kKeyCheck = 0x07EC;  ///< 3 bytes.
}  // namespace reg

/// Values of kState.
namespace state {
inline constexpr uint8_t kClockConfigured = 4;
inline constexpr uint8_t kSoftwareStandby = 7;
inline constexpr uint8_t kStreaming = 8;
inline constexpr uint8_t kHalted = 0xFF;
}  // namespace state

/// Values of kBootCommand.
namespace command {
inline constexpr uint8_t kClockDone = 0x01;
inline constexpr uint8_t kCertificateDone = 0x04;
inline constexpr uint8_t kPatchDone = 0x08;
inline constexpr uint8_t kSecondPatchDone = 0x10;  ///< Also the first public-key request.
inline constexpr uint8_t kKeyRequest = 0x20;
inline constexpr uint8_t kHostKeyWritten = 0x40;
inline constexpr uint8_t kStartFirmware = 0x80;
}  // namespace command

/// Values of kStreamCommand.
namespace stream {
inline constexpr uint8_t kStop = 1;
inline constexpr uint8_t kStart = 2;
inline constexpr uint8_t kStartSecure = 4;
inline constexpr uint8_t kNonceUpdate = 0x10;  ///< Reads 1 until the nonce is taken.
}  // namespace stream

inline constexpr base::Bit kSystemUp{0};
inline constexpr base::Bit kProvisioned{3};
inline constexpr base::Bit kCertificateAccepted{1};
inline constexpr base::Bit kEpochReached{4};
inline constexpr base::Bit kPatchAccepted{6};
inline constexpr base::Bit kNvmReady{2};
inline constexpr base::Bit kSensorKeyReady{2};
inline constexpr base::Bit kHostKeyAccepted{4};
inline constexpr uint8_t kKeyBytes = 56;
inline constexpr uint16_t kNvmBytes = 1024;
/// The key-derivation template: 32 registers whose values the input replaces.
inline constexpr uint16_t kKdfTemplate = 0x07C0;
inline constexpr uint8_t kKdfBytes = 32;

}  // namespace vd56g0
