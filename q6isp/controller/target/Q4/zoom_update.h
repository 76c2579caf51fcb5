// What a zoom hands on once it is mapped: the frame-synchronous update record of the capture
// filter, and the statistics windows that follow the zoomed field of view. Pure: the controller
// posts what these fill.
#pragma once

#include <cstdint>

#include "q6isp/controller/target/Q4/zoom_mapping.h"
#include "q6isp/controller/target/Q4/zoom_records.h"

namespace q6isp {

/// The statistics grid's settings of a channel: cells in sensor pixels, the window's place and
/// size inside the field of view in thousandths of it.
struct StatZoomSettings {
  uint16_t statBlockH;
  uint16_t statBlockV;
  uint16_t statMarginLeft;
  uint16_t statMarginTop;
  uint16_t statSpanH;
  uint16_t statSpanV;
};

/// The arguments of the statistics filter's `StatZoomUpdate`.
struct StatZoom {
  wire::sRectSize output;
  /// The zoomed field of view in sensor pixels.
  wire::sBTRect fieldOfView;
  uint16_t tilesH;
  uint16_t tilesV;
  wire::sBTRect tileRegion;
  /// The tile region with its origin in fours, whole and in 32 × 24 cells.
  wire::sBTRect histRegion;
  wire::sBTRect thumbnailRegion;
  uint16_t columns;
  uint16_t rows;
};

/// The record of a zoom update, as the capture filter takes it. `outputWindow` are the outputs'
/// windows at 1x; `zoom2` the factor output 2's window shrinks by; `applySensorCrop` the first
/// byte as the caller chose it.
void FillZoomUpdate(const sDSCZoomGeometry& geometry, const sZoomMapping& mapping,
                    const wire::sBTRect outputWindow[3], uint16_t zoom2, uint8_t applySensorCrop,
                    sZoomParam* record);

/// An output window shrunk about its centre by the zoom the scalers left over (Q10), while
/// `residualMode` asks for it.
wire::sBTRect ResidualWindow(const wire::sBTRect& window, uint16_t residual, uint32_t residualMode);

/// The statistics that follow the crop `followed` (in FSCL output pixels) of an output of size
/// `output`, after the channel's crops.
StatZoom ComputeStatZoom(const sDSCZoomGeometry& geometry, const wire::sBTRect& followed,
                         const wire::sRectSize& output, const StatZoomSettings& settings);

/// A crop `r` of a cascaded back end's first-stage result (size `stage`) in the FSCL output
/// pixels of the main output's crop `main` that the stage scaled.
wire::sBTRect FirstStageToFsclOutput(const wire::sBTRect& r, const wire::sBTRect& main,
                                     const wire::sRectSize& stage);

}  // namespace q6isp
