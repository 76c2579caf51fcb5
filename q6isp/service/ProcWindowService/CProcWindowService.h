// The processing-window service: per channel and frame the processing window's output sizes and
// crops, as the graph recorded them, and the zoom mapping of normalised rectangles. Declared here
// for its callers; it is built with the processing graph, and until then `instance` stays null (or
// a test image's double), which every caller tests first. It locks internally.
#pragma once

#include <cstdint>

#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"
#include "vrn/core/CObject.h"

/// Which output size of the processing window; at most 13.
enum eProcWindowSize : uint32_t { kProcWindowSizeLast = 13 };
/// Which crop of the processing window; at most 15.
enum eProcWindowCrop : uint32_t { kProcWindowCropLast = 15 };

struct sProcWindowSize {
  uint32_t width;
  uint32_t height;
};

struct sProcWindowCrop {
  int32_t x;
  int32_t y;
};

/// A rectangle normalised to the window, origin top left.
struct sFloatRect {
  float x, y, width, height;
};

class CProcWindowService : public CObject {
 public:
  using CObject::CObject;

  /// The size recorded for the channel's frame (the nearest record when that frame is not held);
  /// null only when nothing is recorded.
  const sProcWindowSize* ProcWindowOutputSizeGet(uint8_t channel, eProcWindowSize kind,
                                                 uint32_t frameNumber);
  /// The crop recorded for the channel's frame, looked up as the size.
  const sProcWindowCrop* ProcWindowAbsoluteCropGet(uint8_t channel, eProcWindowCrop kind,
                                                   uint32_t frameNumber);
  /// Zoom by `factor` about the centre: m = (1 - f) / 2, x' = (x - m) / f, y' = (y - m) / f,
  /// width' = width / f, height' = height / f. `output` may be `input`.
  void MapRawNormalizedRect(float factor, const sFloatRect& input, sFloatRect& output);
  /// The same on the 0..1000 scale, clipped to it.
  void MapRawNormalizedRect(float factor, const q6isp::wire::sCIspRectNormalized& input,
                            q6isp::wire::sCIspRectNormalized& output);
  /// Maps a rectangle between two of the channel's processing-window domains for the frame
  /// (0: the current one). 0 when mapped.
  int MapAbsoluteRect(uint8_t channel, uint32_t sourceDomain, uint32_t targetDomain,
                      const q6isp::wire::sBTRect& input, q6isp::wire::sBTRect& output,
                      uint32_t frameNumber, bool flag);
  /// The rectangle divided by the frame's raw window, on the 0..1000 scale. 0 when normalised.
  int NormalizeRawRect(uint8_t channel, const q6isp::wire::sBTRect& rect,
                       q6isp::wire::sCIspRectNormalized& normalized, uint32_t frameNumber);
  /// The rectangle divided by the frame's raw window: x / width, y / height, width / width,
  /// height / height. 0 when normalised.
  int NormalizeRawRect(uint8_t channel, const q6isp::wire::sBTRect& rect, sFloatRect& normalized,
                       uint32_t frameNumber);

  static inline CProcWindowService* instance = nullptr;
};
