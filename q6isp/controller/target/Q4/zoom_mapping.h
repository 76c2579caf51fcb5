// Digital zoom as crops: a zoom factor (one for the channel, or one per output) becomes the
// sensor crop, front-end crop, FSCL crop, back-end crops and YCC crop that realise it, and the
// residual zoom that no scaler could. Pure arithmetic on a channel's geometry: nothing here posts
// or stores, so the controller's zoom operations and their tests share it.
//
// Factors are Q10. Every division gives 0 for a zero divisor; the products of the residual and of
// the shifted factors are 64-bit.
#pragma once

#include <cstdint>

#include "base/function_ref.h"
#include "q6isp/controller/max_zoom_factor.h"
#include "q6isp/controller/zoom_geometry.h"

namespace q6isp {

/// One mapping's crops. The stage sizes and windows are those of a cascaded back end (the main
/// output's first stage, then the auxiliary output), else the output sizes and whole windows.
struct sZoomMapping {
  wire::sBTRect sensorCrop;
  wire::sBTRect frontEndCrop;
  wire::sBTRect fesCrop;
  wire::sBTRect besCrop[2];
  wire::sBTRect yccCrop;
  wire::sRectSize stageSize[2];
  wire::sBTRect stageWindow[2];
  /// Per output 0 and 1: the zoom the scalers left over (1024: none).
  uint16_t residual[2];
};

/// The sensor's crop limits, from the crop origin a zoom may move to; 0xFFFF is none.
struct SensorCropLimit {
  uint16_t h = 0xFFFF;
  uint16_t v = 0xFFFF;
};

/// What a mapping reads besides the zoom and its flag.
struct ZoomMapInputs {
  const sDSCZoomGeometry& geometry;
  const sMaxZoomFactor& limits;
  /// Sizes of outputs 0, 1 and 2.
  wire::sRectSize output[3];
  /// The back-end crops drive the sensor and front-end crops: no FSCL, or a chip that takes the
  /// side-by-side path without it.
  bool directBranch;
  /// The sensor's limits for a zoom (the tuning parameters' query).
  base::FunctionRef<SensorCropLimit(uint16_t zoom)> cropLimit;
};

/// One factor for the whole channel.
void MapZoom(const ZoomMapInputs& in, uint16_t zoom, bool recomputeSensorCrop,
             const sCropOption& cropOption, uint32_t sensorW, uint32_t sensorH, sZoomMapping* out);

/// One factor per output (main, auxiliary, YCC); clamps `zoom` in place.
void MapPerOutputZoom(const ZoomMapInputs& in, uint16_t zoom[3], bool recomputeSensorCrop,
                      const sCropOption& cropOption, uint32_t sensorW, uint32_t sensorH,
                      sZoomMapping* out);

/// The back-end crops for given back-end factors; a cascaded back end rewrites the factors.
/// `fsclBranch` limits the 1x crops to the FSCL output.
void ComputeBESZoom(const ZoomMapInputs& in, uint16_t besZoomH[2], uint16_t besZoomV[2],
                    bool fsclBranch, sZoomMapping* out);

}  // namespace q6isp
