// The rectangles of the statistics windows: host rectangles in thousandths (of the raw image or of
// the statistics view), statistics pixels (front-end image pixels, horizontal values shifted left
// by `sbsShift`), and the view V that the statistics follow. Pure and integer; a zero divisor
// gives 0, and a window is never smaller than 4 × 4.
#pragma once

#include <cstdint>

#include "q6isp/controller/zoom_geometry.h"
#include "q6isp/wire/pdaf_properties.h"

namespace q6isp {

/// V: the followed crop `followed` (FSCL output pixels) in statistics pixels, through the FSCL
/// crop and output size.
wire::sBTRect StatView(const sDSCZoomGeometry& geometry, const wire::sBTRect& followed);

/// A rectangle in thousandths of the raw image, in statistics pixels.
wire::sBTRect NormalizedRawToStat(uint32_t rawWidth, uint32_t rawHeight,
                                  const wire::sCIspRectNormalized& in);

/// A rectangle in thousandths of the view `view`, in statistics pixels, kept inside the view.
wire::sBTRect NormalizedViewToStat(const wire::sBTRect& view, const wire::sCIspRectNormalized& in);

/// The inverse: a statistics rectangle in thousandths of the view, widths at most 1000 and
/// origins at least 0.
wire::sCIspRectNormalized StatToNormalizedView(const wire::sBTRect& view, const wire::sBTRect& in);

/// The factor a rectangle of the group's reference camera scales by into channel `channel`'s
/// field of view. `mask` is the session's channels; `teleRatio` and `wideRatio` per channel (Q10).
/// A ratio of 0 (no board data) gives 1.
float RefCamScale(uint32_t mask, uint32_t channel, const uint16_t teleRatio[6],
                  const uint16_t wideRatio[6]);

/// The focus statistics' black-level inverse: the offset of the black level in 16-bit samples and
/// the gain 2^24 / g with g = (2^32 / range) >> 4 over the range from black to white. A range that
/// is empty gives gain 0.
struct FocusBlackLevel {
  uint32_t offset;
  uint16_t gain;
};
FocusBlackLevel FocusBlackLevelOf(uint32_t blackLevel, uint32_t whiteLevel, uint32_t bitDepth);

}  // namespace q6isp
