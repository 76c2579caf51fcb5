// The fields of a frame's metadata that the sensor tuning reads, from the frame's exposure record
// (the exposure filter's result core, read by its field names): the black-level offset gain word
// and its divisor, the manual-exposure markers with the sensor mode, the gain marker and the
// frame's analogue, sensor digital and ISP gains. The slow-sync flags are the head's two control
// bytes (bytes 61 and 62 of the record).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/metadata/sMetaData.h"

namespace q6isp {

struct sAETuningInputs {
  uint32_t blcGain;  ///< Black-level gain = blcGain x 256 / blcGainDivisor.
  uint16_t blcGainDivisor;
  uint8_t overrideMarker[2];  ///< Either set: a manual exposure.
  uint8_t sensorMode;
  uint8_t gainMarker;
  uint16_t gain[3];  ///< Analogue, sensor digital and ISP gain, 8.8.
};

static_assert(offsetof(sMetaData, head.controlA) == 61 && offsetof(sMetaData, head.controlB) == 62);

inline sAETuningInputs TuningInputsOf(const sMetaData& metadata) {
  const sAEMetaData exposure = AERecordOf(metadata.exposure);
  return {
      .blcGain = exposure.blcGain,
      .blcGainDivisor = exposure.blcGainDivisor,
      .overrideMarker = {exposure.overrideMarker[0], exposure.overrideMarker[1]},
      .sensorMode = exposure.sensorMode,
      .gainMarker = exposure.gainMarker,
      .gain = {exposure.analogGain, exposure.digitalGain, exposure.ispGain},
  };
}

}  // namespace q6isp
