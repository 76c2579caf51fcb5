// The white-balance fields of a frame's metadata: what the capture line, the exposure result and
// algorithm control put into the frame for the white-balance filter and engine. They live at the
// start of the record's per-frame area, which every new record clears, so a field that nobody
// sets for a frame reads 0. Load and store copy the block whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDualLEDsWhitePointProjector.h"

namespace q6isp {

struct sAWBFrameInputs {
  // Frame identity and phase.
  uint8_t channel;
  uint8_t runFlag;      ///< The white-balance engine runs on this frame.
  uint8_t runFlagNext;  ///< Compared with the run flag for the flash gain lock.
  uint8_t frameKind;    ///< 5: a reprocessing frame.
  base::Le<uint32_t> frameCounter;
  base::Le<uint32_t> frameSequence;  ///< Frame number in bits 0-23, a flag in bit 31.
  uint8_t frameFlagSuppress;         ///< Non-zero: bit 31 is not reported.
  uint8_t aeStable;
  uint8_t digitalFlash;
  uint8_t adoptMasterWP;
  uint8_t fastStart[2];
  uint8_t normalizedGainsRequest;
  uint8_t singleCrop;
  base::Le<uint32_t> flashPhase;  ///< 1 normal, 2-5 pre-flash, 6 main flash.
  // Flash.
  base::Le<uint32_t> flashLEDType;
  base::Le<uint32_t> flashMode;  ///< 2 and 4 mark a flash frame for the histogram.
  base::Le<uint16_t> flashWord[3];
  uint8_t flashActivity[2];
  uint8_t holdByte;
  uint8_t flashMeteringFlag;
  base::Le<uint16_t> flashMeteringWord;
  base::Le<float> flashFloat[2];
  sPerModuleLEDCalibData ledCal;
  base::Le<uint32_t> lockRequest;
  // Lux model and exposure.
  base::Le<int32_t> luxBase;
  base::Le<uint16_t> luxWBGain[2];  ///< R, B; 1/16384.
  base::Le<uint16_t> luxGain[2];    ///< 1/256.
  base::Le<uint16_t> luxChannelGain[3];
  std::byte pad90[2];
  base::Le<uint64_t> exposureProduct;
  base::Le<int32_t> luxCalMultiplier;
  base::Le<uint32_t> luxShift;
  base::Le<uint16_t> luxScale;  ///< 1/256.
  base::Le<uint16_t> exposureWord[4];
  base::Le<uint16_t> brightnessValue;  ///< Lux.
  base::Le<float> luxEstimate;
  base::Le<uint16_t> luxHigh;
  std::byte pad126[2];
  base::Le<uint32_t> luxFlag;
  base::Le<uint32_t> luxWeightingWord;
  base::Le<uint32_t> metaWord;  ///< Handed to the face assist.
  // Copied into the result.
  uint8_t frameFlagByte;
  uint8_t frameFlagA;
  uint8_t frameFlagValue;  ///< 3 bits.
  uint8_t frameFlagB;
  base::Le<uint16_t> frameFlagWord;
  std::byte pad146[2];
  base::Le<uint32_t> frameWord;
  // Written by algorithm control from the master camera's result.
  uint8_t slaveAWBValid;
  std::byte pad153[3];
  base::Le<uint32_t> masterCCT;
  base::Le<uint16_t> masterGain[4];  ///< R, G, G, B.
  base::Le<uint16_t> masterCalGain[4];
  base::Le<int16_t> masterCCM[9];
  base::Le<uint16_t> masterSensorCalGain[2];
  base::Le<uint16_t> masterGainRatio;
  base::Le<uint16_t> masterNormalizedGain[4];
  base::Le<uint16_t> wbGain[4];  ///< The normalised or the calibrated gains.
  base::Le<float> colorRatioX;
  base::Le<float> colorRatioY;
  base::Le<float> daylightStrength;
};
static_assert(sizeof(sAWBFrameInputs) <= sizeof(sMetaData::perFrame));

inline sAWBFrameInputs LoadAWBFrameInputs(const sMetaData& meta) {
  sAWBFrameInputs inputs;
  std::memcpy(&inputs, meta.perFrame, sizeof(inputs));
  return inputs;
}

inline void StoreAWBFrameInputs(sMetaData& meta, const sAWBFrameInputs& inputs) {
  std::memcpy(meta.perFrame, &inputs, sizeof(inputs));
}

}  // namespace q6isp
