// A channel's zoom and crop geometry: the crops of its three stages (sensor readout, front end,
// front-end scaler), the back-end crop of each output, the 1x references that zoom shrinks
// around, and the host's own crops in its reference units. One record a channel, inside the
// channel controller's channel record; written by the zoom and crop code, read by the zoom limits
// and the statistics windows.
//
// Rectangles are in the coordinates of the stage they feed: the sensor crop and front-end crop in
// sensor pixels, the FSCL crop in FSCL input pixels (x and width shifted right by `sbsShift` while
// side-by-side processing is on), the back-end and YCC crops in FSCL output pixels. Zoom factors
// are u16 with 10 fractional bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/geometry.h"

namespace q6isp {

/// Zoom 1.0x in Q10.
inline constexpr uint16_t kZoom1x = 1024;

/// What the sensor and the front end may crop. Bytes 0-9 come from the sensor tuning parameters'
/// `CropOptionGet` for the configuration in use, byte 11 from their `SensorCropUseCaseGet`; byte 10
/// is the host's request (property 0xC04). Alignments are granularities; 0 turns that axis off.
struct sCropOption {
  bool sensorCropEnable;
  bool frontEndCropEnable;
  uint16_t sensorAlignH;
  uint16_t sensorAlignV;
  uint16_t frontEndAlignH;
  uint16_t frontEndAlignV;
  bool sensorCropRequested;
  /// The sensor crop is chosen at 1x and kept while zoomed.
  bool keepSensorCrop;
};
static_assert(sizeof(sCropOption) == 12 && offsetof(sCropOption, sensorAlignH) == 2 &&
              offsetof(sCropOption, sensorAlignV) == 4 &&
              offsetof(sCropOption, frontEndAlignH) == 6 &&
              offsetof(sCropOption, frontEndAlignV) == 8 &&
              offsetof(sCropOption, sensorCropRequested) == 10 &&
              offsetof(sCropOption, keepSensorCrop) == 11);

/// Which crop the statistics follow.
enum class StatSource : uint8_t { kMain = 0, kAux = 1, kYcc = 2 };

struct sDSCZoomGeometry {
  static constexpr size_t kOutputs = 3;

  // Sizes.
  /// The raw size of the sensor mode in use.
  uint32_t rawImageWidth;
  uint32_t rawImageHeight;
  /// The image the sensor delivers: width, height.
  uint32_t sensorSize[2];
  /// The full sensor frame that zoom maps against: width, height.
  uint16_t sensorImageSize[2];
  uint16_t fsclOutputSize[2];
  /// The largest FSCL output for single-pipeline operation.
  uint16_t fsclMaxOutput[2];
  /// The FSCL output width last set.
  uint16_t fsclRequestedWidth;
  /// Bytes a line of the FSCL output buffers; 0 when the channel has none.
  uint32_t fsclBufferStride;

  // Switches.
  bool outputEnable[kOutputs];
  bool yccCropEnable;
  bool extraCropEnable;
  bool fsclEnable;
  /// The YCC crop's origin is aligned: x to 32, y to 8.
  bool yccCropAlign;
  bool sbsEnable;
  uint8_t sbsShift;
  /// The auxiliary output is cut from the main output's result.
  bool cascadeOutputs;
  /// The stored `zoomFactor` triple is applied per output when the channel starts.
  bool zoomPerOutput;
  /// The back-end crops may exceed the output size by 0x19A/4096.
  bool overscanEnable;
  /// Copied into every zoom update: carry a reprocessed frame's raw window into its metadata.
  bool zoomFlagB;
  /// Non-zero: the front-end crop is not applied vertically.
  uint8_t lensShadingMode;
  StatSource statSource;
  /// 0: output windows stay whole; else the residual zoom shrinks them.
  uint32_t residualMode;
  sCropOption cropOption;

  // Crops.
  wire::sBTRect sensorCrop;
  wire::sBTRect frontEndCrop;
  /// FSCL crop.
  wire::sBTRect fesCrop;
  wire::sBTRect besCrop[kOutputs];
  /// Processing window 5.
  wire::sBTRect yccCrop;
  /// Processing window 6.
  wire::sBTRect extraCrop;
  wire::sBTRect fes1xCrop;
  wire::sBTRect bes1xCrop[2];

  // Zoom.
  /// Last set: main, auxiliary, YCC.
  uint16_t zoomFactor[kOutputs];
  /// Zoom realised by the back end for outputs 0 and 1, kept for the rear pair.
  uint16_t achievedZoom[2];
  /// Counts every zoom update.
  uint32_t zoomUpdateSeq;
  /// Board data (Q10; 0 means none): the zoom at which the neighbour camera's field of view
  /// equals this one's.
  uint16_t teleRatio;
  uint16_t wideRatio;
  uint16_t secondRatio;

  // The host's crops, in its reference units: main, auxiliary, YCC.
  bool hostCropSet[kOutputs];
  wire::sBTRect hostCrop[kOutputs];
  /// The window of the FSCL input that the host reference covers, and its size in host units.
  wire::sBTRect hostRefWindow;
  uint16_t hostRefSize[2];
};

/// The crop the statistics follow (the channel record's `statViewRect`): the main or auxiliary
/// output's back-end crop, or the YCC crop.
inline const wire::sBTRect* FollowedCrop(const sDSCZoomGeometry& geometry) {
  switch (geometry.statSource) {
    case StatSource::kAux:
      return &geometry.besCrop[1];
    case StatSource::kYcc:
      return &geometry.yccCrop;
    case StatSource::kMain:
      break;
  }
  return &geometry.besCrop[0];
}

}  // namespace q6isp
