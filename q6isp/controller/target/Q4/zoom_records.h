// The zoom records of the two-channel controller: one synchronisation group of a multi-camera
// zoom, and the channel's geometry (zoom_geometry.h). The zoom update that the capture
// filter takes (`sZoomParam`, `sMultiCamZoomCmdParam`) is the capture filter's record and lies
// with its commands; it is named here so that the controller's zoom code needs this header alone.
//
// Zoom factors are u16 with 10 fractional bits: 1024 is 1.0x.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/controller/zoom_geometry.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace q6isp {

/// One synchronisation group of a multi-camera zoom: its members change their field of view on
/// the same frame.
struct sSyncGroupZoomFactor {
  static constexpr size_t kMaxMembers = 4;
  uint16_t count;
  uint16_t channel[kMaxMembers];
  /// Per member: main output, auxiliary output, YCC crop.
  uint16_t zoom[kMaxMembers][3];
  bool recomputeSensorCrop[kMaxMembers];
};
static_assert(sizeof(sSyncGroupZoomFactor) == 38 && offsetof(sSyncGroupZoomFactor, channel) == 2 &&
              offsetof(sSyncGroupZoomFactor, zoom) == 10 &&
              offsetof(sSyncGroupZoomFactor, recomputeSensorCrop) == 34);

static_assert(sizeof(sZoomParam) == 304 && sizeof(sMultiCamZoomCmdParam) == 308 &&
              offsetof(sMultiCamZoomCmdParam, zoom) == 4);

}  // namespace q6isp
