// The fields of a frame's metadata that the sensor tuning reads. The exposure result lays out its
// own record; until it places these, they lie at the start of its core, after its update flags.
// The slow-sync flags are the head's two control bytes (bytes 61 and 62 of the record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace q6isp {

struct sAETuningInputs {
  base::Le<uint32_t> blcGain;  ///< Black-level gain = blcGain x 256 / blcGainDivisor.
  base::Le<uint16_t> blcGainDivisor;
  uint8_t overrideMarker[2];  ///< Either set: a manual exposure.
  uint8_t sensorMode;
  uint8_t gainMarker;
  base::Le<uint16_t> gain[3];  ///< Analogue, digital and ISP gain, 8.8.
};
static_assert(sizeof(sAETuningInputs) == 16);

inline constexpr size_t kAETuningInputsOffset = 2;
static_assert(kAETuningInputsOffset + sizeof(sAETuningInputs) <= sizeof(sAEMetaDataCore::fields));
static_assert(offsetof(sMetaData, head.controlA) == 61 && offsetof(sMetaData, head.controlB) == 62);

inline sAETuningInputs TuningInputsOf(const sMetaData& metadata) {
  sAETuningInputs inputs;
  std::memcpy(&inputs, metadata.exposure.fields + kAETuningInputsOffset, sizeof inputs);
  return inputs;
}

}  // namespace q6isp
