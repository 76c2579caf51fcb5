// The focus-map estimate (slot 1) blended into the cell estimate (slot 0) of each tile: a weight
// from the ratio of the two defocus values and the focus map's confidence, where both point the
// same way and the cell estimate is not within one lens step of focus.
#include <cmath>

#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace PDAF::PixelEngine::pass {

namespace {

using namespace tile_flags;

/// A blend-model curve at v: linear between the points around v, held at its ends.
float CurveAt(const CurvePoint (&points)[8], float v) {
  uint32_t i = 1;
  while (i < 7 && !(points[i].x > v)) ++i;
  const CurvePoint& low = points[i - 1];
  const CurvePoint& high = points[i];
  if (high.x == low.x) return low.y;
  const float t = std::fmin(std::fmax((v - low.x) / (high.x - low.x), 0.0f), 1.0f);
  return t * high.y + (1 - t) * low.y;
}

void BlendTile(const Params::BlendModel& model, TileResult& tile) {
  TileResult::CellSlot& cell = tile.cell;
  const bool mapValid = (tile.map.flags & kValid) != 0;
  if (model.highGainVeto != 0 && !mapValid) {
    cell.flags = static_cast<uint8_t>((cell.flags & ~kValid) | kVetoed);
  }
  if ((cell.flags & kValid) == 0) return;
  const float a = cell.defocus, b = tile.map.defocus;
  if ((a > 0 && b < 0) || (a < 0 && b > 0) || std::fabs(a) <= 1) return;
  const float absA = std::fabs(a), absB = std::fabs(b);
  float exponent, ratio;
  if (absB > absA) {
    exponent = CurveAt(model.fartherCurve, absA);
    ratio = absB / absA;
  } else {
    exponent = CurveAt(model.nearerCurve, absA);
    ratio = absA / (absB != 0 ? absB : 1);
  }
  const float weight = std::pow(ratio, exponent) *
                       CurveAt(model.confidenceCurve, static_cast<float>(tile.map.confidence));
  cell.blendWeight = weight;
  cell.defocus = a * (1 - weight) + b * weight;
}

}  // namespace

void BlendFocusMap(Context& context) {
  const Params::BlendModel& model = context.params.blendModel;
  if (model.enable == 0 || context.params.focusMapEnable == 0) return;
  const uint32_t tiles = uint32_t{context.geometry.tilesX} * context.geometry.tilesY;
  for (uint32_t i = 0; i < tiles && i < kMaxTiles; ++i) BlendTile(model, context.output.tiles[i]);
}

}  // namespace PDAF::PixelEngine::pass
