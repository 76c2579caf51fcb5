// What the local tone-mapping driver reads of a frame's metadata beyond the head, the focus frame's
// channel and the tone and shading section: the remaining synchronisation and bracketing flags,
// exposure gains (8.8 unless noted), the colour facts, algorithm control's tone-mapping set-up and
// the camera geometry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/geometry.h"

namespace q6isp {

/// The spatial colour correction of a frame; the colour matrix is 4.12, row-major.
struct sMetaDataSpatialCcm {
  uint8_t enable;
  wire::sBTRGGB16 wbGains;  ///< From the record's second byte.
  uint8_t slowSync;
  std::byte pad10[2];
  base::Le<float> flashMapScale;
  wire::sBTRGGB16 slowSyncWbGains;
  base::Le<int16_t> colorMatrix[9];
  std::byte pad42[2];
  base::Le<uint32_t> strength;  ///< 8.8.
};
static_assert(sizeof(sMetaDataSpatialCcm) == 48 && offsetof(sMetaDataSpatialCcm, wbGains) == 1 &&
              offsetof(sMetaDataSpatialCcm, flashMapScale) == 12 &&
              offsetof(sMetaDataSpatialCcm, colorMatrix) == 24 &&
              offsetof(sMetaDataSpatialCcm, strength) == 44);

struct sMetaDataLTM {
  static constexpr size_t kFlashMapSide = 16;

  // Synchronisation, format and bracketing.
  uint8_t prevMS;  ///< Filtered temporally only with this or `standaloneFrame`.
  uint8_t hrOn;
  uint8_t referenceExposureOn;
  uint8_t thumbnail15Bit;
  uint8_t brM;  ///< Modes 1, 6, 15, 16 and 17 apply `bracketGain`.
  std::byte pad5[3];
  base::Le<uint32_t> bracketGain;
  // Exposure.
  base::Le<uint16_t> toneGain;
  base::Le<uint16_t> exposureGainG;  ///< 0: absent.
  base::Le<float> extraGain;         ///< Of frame mode 6.
  base::Le<uint16_t> flashMap[kFlashMapSide * kFlashMapSide];
  base::Le<uint32_t> referenceIntegrationTime;
  base::Le<uint16_t> referenceGain;
  base::Le<uint16_t> hrGain;  ///< 4.12.
  base::Le<uint32_t> exposureGainF;
  // Colour and tone.
  wire::sBTRGGB16 frameWbGains;
  base::Le<uint32_t> gamutCheckEnable;
  sMetaDataSpatialCcm spatialCcmInfo;
  base::Le<float> ltmScale;
  base::Le<float> ltmGain;
  base::Le<float> ltmLumaGain;
  base::Le<uint32_t> ltmProcMode;
  // Geometry, in pixels of processing-window domain 0; 0 when not known.
  base::Le<float> principalPointX;
  base::Le<float> principalPointY;
  base::Le<float> focalLength;
};
static_assert(sizeof(sMetaDataLTM) == 632 && offsetof(sMetaDataLTM, bracketGain) == 8 &&
              offsetof(sMetaDataLTM, extraGain) == 16 && offsetof(sMetaDataLTM, flashMap) == 20 &&
              offsetof(sMetaDataLTM, referenceIntegrationTime) == 532 &&
              offsetof(sMetaDataLTM, exposureGainF) == 540 &&
              offsetof(sMetaDataLTM, frameWbGains) == 544 &&
              offsetof(sMetaDataLTM, spatialCcmInfo) == 556 &&
              offsetof(sMetaDataLTM, ltmScale) == 604 &&
              offsetof(sMetaDataLTM, ltmProcMode) == 616 &&
              offsetof(sMetaDataLTM, focalLength) == 628);

}  // namespace q6isp
