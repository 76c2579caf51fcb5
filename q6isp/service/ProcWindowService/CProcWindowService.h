// The processing-window service: per channel and frame the processing window's output sizes and
// crops, as the graph recorded them, and the zoom mapping of normalised rectangles. Declared here
// for its callers; it is built with the processing graph, and until then `instance` stays null (or
// a test image's double), which every caller tests first. It locks internally.
#pragma once

#include <cstdint>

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

  static inline CProcWindowService* instance = nullptr;
};
