// The fields of the frame record that the tone-curve, exposure-ratio, finger-occlusion and
// lens-shading stages read and that no earlier stage placed. The capture line and algorithm
// control fill them; a new record starts as a copy of the previous one, like the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/geometry.h"

namespace q6isp {

struct sMetaDataToneShading {
  // Capture and passes.
  base::Le<uint32_t> frameMode;
  base::Le<uint32_t> multiPass;  ///< `sMultiPassProcessing`: bits 12-15 the pass kind.
  // Synchronisation, capture and bracketing flags.
  uint8_t statMS;  ///< Pairs the frames of two cameras.
  uint8_t standaloneFrame;
  uint8_t flash;
  uint8_t auxFlags;
  uint8_t bracketFlag;  ///< Value 1 also holds the lens-shading strength.
  uint8_t BC;
  uint8_t hdrFlag;
  uint8_t exposureTablePresent;  ///< The statistics window is given in scaled units.
  // Exposure.
  base::Le<uint32_t> exposureTime;     ///< The word before `integrationTime`.
  base::Le<uint32_t> integrationTime;  ///< µs.
  base::Le<uint16_t> exposureGainA;    ///< 8.8 each; the product / 2^24 is the total gain.
  base::Le<uint16_t> exposureGainB;
  base::Le<uint16_t> exposureGainC;
  base::Le<uint16_t> sceneLux;
  base::Le<uint32_t> brightness;
  uint8_t gridRemapAllowed;
  uint8_t lowerAllowed;              ///< The permission byte after `gridRemapAllowed`.
  base::Le<uint16_t> exposureGainE;  ///< Also the HDR exposure-ratio request, 8.8.
  base::Le<uint16_t> exposureGainD;  ///< Also the HDR AE-bias request, 8.8.
  // Colour.
  base::Le<uint16_t> alsUpdateAllowed;  ///< 1: the frame may update the colour temperature.
  base::Le<uint32_t> lensShadingSearchValue;
  // Geometry.
  wire::sBTRect frameWindow;
  base::Le<uint16_t> statisticsSize[2];  ///< Their product: pixels counted by the histograms.
  base::Le<float> cropRatio;             ///< The finger-occlusion crop.
  uint8_t shadingCarried;                ///< Carried into the lens-shading inputs.
  std::byte reserved[3];
};
static_assert(sizeof(sMetaDataToneShading) == 76 &&
              offsetof(sMetaDataToneShading, exposureTime) == 16 &&
              offsetof(sMetaDataToneShading, brightness) == 32 &&
              offsetof(sMetaDataToneShading, alsUpdateAllowed) == 42 &&
              offsetof(sMetaDataToneShading, frameWindow) == 48 &&
              offsetof(sMetaDataToneShading, cropRatio) == 68);

}  // namespace q6isp
