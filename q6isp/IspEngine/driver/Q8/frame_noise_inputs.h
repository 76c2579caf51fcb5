// What the back-end drivers read of a frame's metadata record to ask the noise model for the
// frame's noise: the sensor, its binning and HDR configuration, and the exposure record's gains
// and HDR ratio. The exposure record is the exposure filter's result core, read by its field
// names.
#pragma once

#include <cstdint>

#include "q6isp/common/metadata/sMetaData.h"

namespace frame_noise {

/// The noise model's inputs of one frame.
struct Inputs {
  uint32_t sensorId;        ///< The tuning-parameter id.
  bool binned;              ///< Either binning byte set.
  bool hdr;                 ///< The HDR configuration byte.
  uint16_t configuration;   ///< N1.
  uint16_t analogueGain;    ///< N2, 8.8.
  uint16_t digitalGain;     ///< N3, 8.8: the sensor's digital gain.
  uint16_t whiteLevelGain;  ///< N4, 8.8.
  uint16_t hdrRatio;        ///< N5.
};

inline Inputs Of(const q6isp::sMetaData& md) {
  const q6isp::sAEMetaData exposure = q6isp::AERecordOf(md.exposure);
  return {
      .sensorId = md.sensor.tuningParamId,
      .binned = md.head.binningHorizontal != 0 || md.head.binningVertical != 0,
      .hdr = md.linearisation.hdrConfiguration != 0,
      .configuration = md.sensor.configurationIndex,
      .analogueGain = exposure.analogGain,
      .digitalGain = exposure.digitalGain,
      .whiteLevelGain = md.sensor.whiteLevelGain,
      .hdrRatio = exposure.hdrExposureRatio,
  };
}

/// The 33 signal levels 0, 2, 4 ... 1023 of the raw noise filter and the multi-band filters.
inline constexpr uint16_t kRawLevels[33] = {0,   2,   4,   6,   8,   10,  12,  14,  16,  20,  24,
                                            28,  32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                            192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1023};

}  // namespace frame_noise
