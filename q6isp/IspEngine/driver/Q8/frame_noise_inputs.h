// What the back-end drivers read of a frame's metadata record to ask the noise model for the
// frame's noise: the sensor, its binning and HDR configuration, and the exposure record's gains.
// The exposure record is the exposure filter's result core; the positions of the fields read
// here are named once, below.
#pragma once

#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"

namespace frame_noise {

/// Byte positions in the exposure record core. The record's fields follow one another in their
/// order, each at its natural alignment: the HDR ratio comes after the 1,024-byte statistics
/// weight block (bytes 140-1163) and the bookkeeping word at 1168, the second readout's fields
/// after the strobe, statistics and mode words (its offset in lines at 1248).
namespace exposure_core {
inline constexpr size_t kExposureUs = 12, kAnalogueGain = 16, kDigitalGain = 18, kHdrRatio = 1176,
                        kSecondExposureUs = 1256, kSecondAnalogueGain = 1260;
}  // namespace exposure_core

template <typename T>
T CoreField(const q6isp::sMetaData& md, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&md.exposure) + offset, sizeof(T));
  return value;
}

/// The noise model's inputs of one frame.
struct Inputs {
  uint32_t sensorId;        ///< The tuning-parameter id.
  bool binned;              ///< Either binning byte set.
  bool hdr;                 ///< The HDR configuration byte.
  uint16_t configuration;   ///< N1.
  uint16_t analogueGain;    ///< N2, 8.8.
  uint16_t digitalGain;     ///< N3, 8.8.
  uint16_t whiteLevelGain;  ///< N4, 8.8.
  uint16_t hdrRatio;        ///< N5.
};

inline Inputs Of(const q6isp::sMetaData& md) {
  return {
      .sensorId = md.sensor.tuningParamId,
      .binned = md.head.binningHorizontal != 0 || md.head.binningVertical != 0,
      .hdr = md.linearisation.hdrConfiguration != 0,
      .configuration = md.sensor.configurationIndex,
      .analogueGain = CoreField<uint16_t>(md, exposure_core::kAnalogueGain),
      .digitalGain = CoreField<uint16_t>(md, exposure_core::kDigitalGain),
      .whiteLevelGain = md.sensor.whiteLevelGain,
      .hdrRatio = CoreField<uint16_t>(md, exposure_core::kHdrRatio),
  };
}

/// The 33 signal levels 0, 2, 4 ... 1023 of the raw noise filter and the multi-band filters.
inline constexpr uint16_t kRawLevels[33] = {0,   2,   4,   6,   8,   10,  12,  14,  16,  20,  24,
                                            28,  32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                            192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1023};

}  // namespace frame_noise
