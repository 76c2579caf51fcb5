// The CD3710 bias supply on I2C: one-byte sub-addresses on device 0x40. Its positive output gives
// kVposBaseMillivolts + kVposStepMillivolts x code, its negative output kVnegBaseMillivolts -
// kVnegStepMillivolts x a 9-bit code, each while its bit of the output control is set.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::cd3710 {

inline constexpr uint8_t kAddress = 0x40;

inline constexpr uint8_t kIdentity = 0x00;  ///< Two bytes.
inline constexpr uint8_t kConfiguration = 0x1C;
inline constexpr uint8_t kVposMax = 0x1E;
inline constexpr uint8_t kVposCode = 0x1F;
/// Two bytes each: bit 8 of the code in bit 0 of the first, bits 0-7 in the second.
inline constexpr uint8_t kVnegMax = 0x23;
inline constexpr uint8_t kVnegCode = 0x25;
inline constexpr uint8_t kOutputControl = 0x28;
/// Three bytes, all zero without a fault; writing ones clears.
inline constexpr uint8_t kStatus = 0x43;
/// Two registers of the start-up sequence, whose meaning the sequence alone gives.
inline constexpr uint8_t kStartupA = 0x4A;
inline constexpr uint8_t kStartupB = 0x50;

/// Of kOutputControl.
inline constexpr base::Bit kVposOn{7}, kVnegOn{6};
/// Of the first byte of a 9-bit code.
inline constexpr base::Bit kCodeBit8{0};

inline constexpr int kVposBaseMillivolts = 4750;
inline constexpr int kVposStepMillivolts = 50;
inline constexpr int kVnegBaseMillivolts = -16250;
inline constexpr int kVnegStepMillivolts = 20;

/// The configuration block written at kConfiguration after a reset.
inline constexpr uint8_t kConfigurationBlock[35] = {
    0x00, 0x00, 0xFF, 0xCD, 0x80, 0x00, 0x00, 0x01, 0xFF, 0x0E, 0x15, 0xFF,
    0x3F, 0x84, 0x44, 0x86, 0x82, 0x8E, 0x88, 0x94, 0x8E, 0x0D, 0x0D, 0x0A,
    0x03, 0x00, 0xC8, 0x49, 0xE4, 0x92, 0x90, 0xCC, 0x00, 0x00, 0x00};

/// The register dump: two runs.
inline constexpr uint8_t kDumpFirst = 0x00, kDumpFirstBytes = 50;
inline constexpr uint8_t kDumpSecond = 0x32, kDumpSecondBytes = 48;

/// Synthetic guard codes of the debug function's negative-output ramp, the second with a start
/// value; the debug tool must speak them.
inline constexpr uint64_t kRampGuard = 0x7A3E;
inline constexpr uint64_t kRampFromGuard = 0x7A3E'D1C5;

}  // namespace q6isp::wire::cd3710
