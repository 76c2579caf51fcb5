// The zoom update record and the statistics windows that follow a zoom.
#include "q6isp/controller/target/Q4/zoom_update.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/plain_rect.h"

namespace q6isp {
namespace {

wire::sRectSize SizeOf(const wire::sBTRect& r) { return {r.width, r.height}; }

/// One side of a window shrunk by `residual` (Q10): ceil(side / factor), even, 2 to side.
int64_t ShrunkSide(int64_t side, uint16_t residual) {
  const int64_t shrunk = base::DivideRoundingUp<int64_t>(side * kZoom1x, residual);
  return std::clamp<int64_t>(base::AlignUp<int64_t>(shrunk, 2), 2, std::max<int64_t>(side, 2));
}

}  // namespace

wire::sBTRect ResidualWindow(const wire::sBTRect& window, uint16_t residual,
                             uint32_t residualMode) {
  if (residualMode == 0 || residual <= kZoom1x) return window;
  const int64_t width = std::min<int64_t>(ShrunkSide(window.width, residual), window.width);
  const int64_t height = std::min<int64_t>(ShrunkSide(window.height, residual), window.height);
  return geometry::To(window.x + (window.width - width) / 2,
                      window.y + (window.height - height) / 2, width, height);
}

void FillZoomUpdate(const sDSCZoomGeometry& geometry, const sZoomMapping& mapping,
                    const wire::sBTRect outputWindow[3], uint16_t zoom2, uint8_t applySensorCrop,
                    sZoomParam* record) {
  const uint8_t cascade = geometry.cascadeOutputs ? 1 : 0;
  record->applySensorCrop = applySensorCrop;
  record->applyFrontEndCrop = 1;
  record->applyFSCL = 1;
  record->applyBackEnd = 1;
  record->applyYCC = 1;
  record->applyFaceDetection = 0;
  record->applyCascadeSizes = cascade;
  record->applyCascadeWindows = cascade;
  record->cascadeMode = cascade;
  record->sensorCrop = mapping.sensorCrop;
  record->frontEndCrop = mapping.frontEndCrop;
  record->fsclCrop = mapping.fesCrop;
  record->fsclOutputWidth = geometry.fsclOutputSize[0];
  record->fsclOutputHeight = geometry.fsclOutputSize[1];
  record->besCrop[0] = mapping.besCrop[0];
  record->besCrop[1] = mapping.besCrop[1];
  record->besCrop[2] = geometry.besCrop[2];
  if (cascade) {
    const wire::sRectSize third = SizeOf(outputWindow[2]);
    for (int i = 0; i < 2; ++i) {
      record->cascadeSize[i] = mapping.stageSize[i];
      record->cascadeWindow[i] = mapping.stageWindow[i];
    }
    record->cascadeSize[2] = third;
    record->cascadeWindow[2] = geometry::To(0, 0, third.width, third.height);
  }
  record->yccCrop = mapping.yccCrop;
  record->extraCrop = geometry.extraCrop;
  const uint16_t residual[3] = {mapping.residual[0], mapping.residual[1], zoom2};
  for (int i = 0; i < 3; ++i) {
    record->outputWindow[i] = ResidualWindow(outputWindow[i], residual[i], geometry.residualMode);
  }
  record->zoomFlagB = geometry.zoomFlagB ? 1 : 0;
}

StatZoom ComputeStatZoom(const sDSCZoomGeometry& g, const wire::sBTRect& followed,
                         const wire::sRectSize& output, const StatZoomSettings& s) {
  const int64_t fw = g.fsclOutputSize[0];
  const int64_t fh = g.fsclOutputSize[1];
  const int64_t cw = g.fesCrop.width;
  const int64_t ch = g.fesCrop.height;
  const unsigned shift = g.sbsShift;
  // Only the scaled term is in FSCL input units; the crops' origins are added as they are.
  const int64_t x = (base::DivideOrZero(cw * followed.x, fw) << shift) + g.fesCrop.x +
                    g.sensorCrop.x + g.frontEndCrop.x;
  const int64_t y =
      base::DivideOrZero(ch * followed.y, fh) + g.fesCrop.y + g.sensorCrop.y + g.frontEndCrop.y;
  const int64_t width = base::DivideOrZero(int64_t{followed.width} * cw, fw) << shift;
  const int64_t height = base::DivideOrZero(int64_t{followed.height} * ch, fh);

  const int64_t X = width * s.statMarginLeft / 1000 + x;
  const int64_t Y = height * s.statMarginTop / 1000 + y;
  const int64_t W = std::max<int64_t>(
      std::min<int64_t>(width * s.statSpanH / 1000, int64_t{g.sensorSize[0]} - X), 0);
  const int64_t H = std::max<int64_t>(
      std::min<int64_t>(height * s.statSpanV / 1000, int64_t{g.sensorSize[1]} - Y), 0);
  const int64_t nH = base::AlignDown<int64_t>(base::DivideOrZero(W, int64_t{s.statBlockH}), 4);
  const int64_t nV = base::AlignDown<int64_t>(base::DivideOrZero(H, int64_t{s.statBlockV}), 4);
  const int64_t Wg = nH * s.statBlockH;
  const int64_t Hg = nV * s.statBlockV;
  const int64_t X4 = base::AlignDown<int64_t>(X, 4);
  const int64_t Y4 = base::AlignDown<int64_t>(Y, 4);

  StatZoom out;
  out.output = output;
  out.fieldOfView = geometry::To(x, y, width, height);
  out.tilesH = base::SaturateCast<uint16_t>(nH);
  out.tilesV = base::SaturateCast<uint16_t>(nV);
  out.tileRegion = geometry::To(X, Y, Wg, Hg);
  out.histRegion = geometry::To(X4, Y4, Wg, Hg);
  out.thumbnailRegion = geometry::To(X4, Y4, Wg / 32 * 32, Hg / 24 * 24);
  out.columns = base::SaturateCast<uint16_t>(Wg / 32);
  out.rows = base::SaturateCast<uint16_t>(Hg / 24);
  return out;
}

wire::sBTRect FirstStageToFsclOutput(const wire::sBTRect& r, const wire::sBTRect& main,
                                     const wire::sRectSize& stage) {
  const int64_t sw = stage.width;
  const int64_t sh = stage.height;
  return geometry::To(main.x + base::DivideOrZero(int64_t{main.width} * r.x, sw),
                      main.y + base::DivideOrZero(int64_t{main.height} * r.y, sh),
                      base::DivideOrZero(int64_t{r.width} * main.width, sw),
                      base::DivideOrZero(int64_t{r.height} * main.height, sh));
}

}  // namespace q6isp
