// The FSCL set-up that the host's crops need: the smallest FSCL output and crop that still cover
// every crop the host set in its reference units, the largest output a single pipeline takes, and
// where a host crop's origin lands in FSCL output pixels. Pure; the controller applies the result.
//
// Host units map to FSCL input pixels by rH = `hostRefWindow` width / `hostRefSize` width (rV
// likewise), and FSCL input to output pixels by sH = `fesCrop` width / `fsclOutputSize` width; a
// zero divisor gives 0.
#pragma once

#include <cstdint>

#include "q6isp/controller/zoom_geometry.h"

namespace q6isp {

/// The host crops' FSCL output size and crop (FSCL input pixels); `set` is false when the host
/// set no crop.
struct FsclPlan {
  bool set = false;
  uint16_t width = 0;
  uint16_t height = 0;
  wire::sBTRect window{};
};

/// rH, rV: host units to FSCL input pixels.
float HostScaleH(const sDSCZoomGeometry& geometry);
float HostScaleV(const sDSCZoomGeometry& geometry);

/// The single pipeline's largest FSCL output, capped by the front end's (`limitW`, `limitH`).
void SinglePipelineMaxFESOutputSize(const sDSCZoomGeometry& geometry, uint32_t limitW,
                                    uint32_t limitH, uint16_t out[2]);

FsclPlan OptimizeFESPlan(const sDSCZoomGeometry& geometry);

/// Host crop `which` (0 main, 1 auxiliary, 2 YCC) with its origin in FSCL output pixels and its
/// size as the host sent it.
wire::sBTRect HostCropInFsclOutput(const sDSCZoomGeometry& geometry, int which);

}  // namespace q6isp
