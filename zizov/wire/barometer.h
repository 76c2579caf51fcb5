// The barometric pressure sensor as its driver and the rig both see it: where it hangs on the
// board, its registers, its two trim formats and its six-byte result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace spu::barometer {

/// On I2C bus 1, behind module 1.
inline constexpr uint32_t kScm = 1;
inline constexpr uint8_t kAddress = 0x76;
/// Register access; the read program, started by the interrupt; the conversion trigger program.
inline constexpr uint16_t kDirectChannel = 0, kReadChannel = 2, kTriggerChannel = 7;
/// GPIO 30 of the first block: a conversion has finished.
inline constexpr uint16_t kInterruptPin = 30;

inline constexpr uint8_t kChipId = 0xE4, kRevision = 0x28;

namespace reg {
inline constexpr uint8_t kChipId = 0x80, kRevision = 0x81, kTrimsA = 0x8B, kTrimsB = 0x8C,
                         kFormat = 0xA3, kFormatB = 0xA4, kInterruptControl = 0xEF,
                         kPowerControl = 0xF0, kFilter = 0xF1, kSamplesPerInterrupt = 0xF2,
                         kStatus = 0xF3, kMeasure = 0xF4, kConfig = 0xF5, kResult = 0xFF;
}  // namespace reg

/// Register kMeasure: the oversampling settings over the conversion mode.
namespace measure {
inline constexpr uint8_t kModeMask = 0x03, kSleep = 0, kForced = 1, kNormal = 3;
}
/// Register kConfig: bits 5-7 select the standby time of normal mode.
inline constexpr uint8_t kStandbyMask = 0xE0;

/// Format A: integer compensation, 20-bit samples. 26 bytes at kTrimsA; the last is unused.
struct [[gnu::packed]] TrimsA {
  base::Le<uint16_t> t1;
  base::Le<int16_t> t2, t3;
  base::Le<uint16_t> p1;
  base::Le<int16_t> p2, p3, p4, p5, p6, p7, p8, p9;
  int8_t p10;
  uint8_t unused;
};
static_assert(sizeof(TrimsA) == 26 && offsetof(TrimsA, p10) == 24);

/// Format B: floating-point compensation, 24-bit samples. 22 bytes at kTrimsB; the last is unused.
struct [[gnu::packed]] TrimsB {
  base::Le<uint16_t> t1, t2;
  int8_t t3;
  base::Le<int16_t> p1, p2;
  int8_t p3, p4;
  base::Le<uint16_t> p5, p6;
  int8_t p7, p8;
  base::Le<int16_t> p9;
  int8_t p10, p11;
  uint8_t unused;
};
static_assert(sizeof(TrimsB) == 22 && offsetof(TrimsB, p9) == 17 && offsetof(TrimsB, p11) == 20);

/// Read at kResult: pressure, then temperature, each least significant byte first. Format A's
/// 20-bit values stand in the top bits of their three bytes.
struct Result {
  uint8_t pressure[3];
  uint8_t temperature[3];
};
static_assert(sizeof(Result) == 6);

/// What the bits of kFormat and kFormatB that tell the formats apart select.
inline constexpr uint8_t kFormatBits = 0x03;

}  // namespace spu::barometer
