// What the IMX590 driver keeps of the sensor between calls, for the whole run: one sensor per
// system, so it lives in static storage. The cache mirrors what was written, so that a repeated
// configuration sends only what changed; power-on complements it, so that everything written
// before is written again. Only the capture filter's task uses it: no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/tof.h"

namespace imx590 {

inline constexpr uint32_t kBanks = 4;
inline constexpr size_t kBankBytes = sizeof(sCIspTofBankConfig);
inline constexpr size_t kBankBytesES1 = sizeof(sCIspTofBankConfigES1);

/// The 21 cached sensor registers, in the order they are read.
inline constexpr uint16_t kCachedRegisters[] = {
    0x01F6, 0x01F4, 0x01F5, 0x0177, 0x0176, 0x01E0, 0x0079, 0x0078, 0x01F1, 0x007F, 0x0068,
    0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x485F, 0x0128, 0x0129, 0x0064, 0x0065};
inline constexpr size_t kCachedCount = sizeof(kCachedRegisters) / sizeof(kCachedRegisters[0]);
static_assert(kCachedCount == 21);

/// The transmitter-bank context sequence the sensor holds after power-on.
inline constexpr uint8_t kTbcPowerOn[5] = {4, 4, 4, 4, 0};

/// The self-test (DNL) frame configurations: a bank image (byte i for register 0x0300 + i) with
/// the modulation byte of register 0x0131 after it.
inline constexpr size_t kDnlFrames = 5;
inline constexpr size_t kDnlFrameBytes = 2048;
inline constexpr size_t kDnlModulationByte = kBankBytes;
inline constexpr size_t kDnlSampleByte = 1621;  ///< Where SpecialFn 5 keeps 0x0951.

struct RegisterCache {
  uint8_t banks[kBanks][kBankBytes];
  bool bankConfigSet[kBanks];
  uint16_t bankCrc[kBanks];  ///< Of each cached bank image, while bankVerified.
  /// The cached image passed the super-pixel checks and bankCrc is its CRC; an offset frame,
  /// which changes the image in the sensor and the cache alike, clears it.
  bool bankVerified[kBanks];
  /// The primary modulation; on the first silicon the 12-byte specific configuration, then its
  /// 49-byte modulation record.
  uint8_t modulation[sizeof(sCIspTofPriModulation)];
  uint8_t dithering[sizeof(sCIspTofDithering)];
  uint8_t tbcSequence[sizeof(sCIspTofTransmitterBankContext)];
  uint8_t registers[kCachedCount];
  uint16_t value01F4Es1;
  uint8_t r40CEEs1;
  uint8_t vbdModulation;  ///< m: the smallest modulation value last used.
  uint32_t vbdPeriod;     ///< P last used.

  /// The cached byte of one of kCachedRegisters.
  uint8_t& Register(uint16_t reg);
  /// Power-on: everything written before differs from the cache; no bank is loaded.
  void Invalidate();
};

/// Marks bytes that the bus refused as unsent: their copy becomes the complement of what was
/// meant to be written, so the next call with the same values writes them again.
inline void MarkUnsent(uint8_t* copy, const void* meant, size_t bytes) {
  const auto* sent = static_cast<const uint8_t*>(meant);
  for (size_t i = 0; i < bytes; ++i) copy[i] = static_cast<uint8_t>(~sent[i]);
}

/// The debug state of the self-test frames.
struct DnlState {
  uint32_t dnlBistConfigIndex;  ///< 0-2.
  uint64_t dnlMode;             ///< The DNL-mode flag.
  uint8_t temperatureByte;
  uint8_t dnlFrameConfig[kDnlFrames][kDnlFrameBytes];
};

extern constinit RegisterCache cache;
extern constinit DnlState dnl;

}  // namespace imx590
