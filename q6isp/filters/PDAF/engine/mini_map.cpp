// The mini-map level of each tile: the mean of the map samples under the tile, stretched from the
// map's minimum and maximum to 0-255.
#include <algorithm>

#include "q6isp/filters/PDAF/engine/PixelEngine.h"

namespace PDAF::PixelEngine {

namespace {

/// The map rows (or columns) [first, end) under tile `index`; positions in 8.8 fixed point.
struct Span {
  int32_t first;
  int32_t end;
};

Span SpanOf(int32_t origin, int32_t step, uint32_t index, int32_t limit) {
  const int32_t at = origin + static_cast<int32_t>(index) * step;
  return {at >> 8, std::min((at + step + 255) >> 8, limit)};
}

}  // namespace

void resampleMiniMap(Context& context) {
  const Geometry& g = context.geometry;
  const Params& p = context.params;
  if (p.miniMapValid == 0 || g.tilesY == 0) return;
  const int32_t low = p.miniMapMin;
  const int32_t range = p.miniMapMax - low != 0 ? p.miniMapMax - low : 1;
  const int32_t scale = (65536 + range / 2) / range;
  for (uint32_t j = 0; j < g.tilesY; ++j) {
    const Span rows = SpanOf(g.miniMapY0, g.miniMapStepY, j, g.miniMapHeight);
    for (uint32_t i = 0; i < g.tilesX; ++i) {
      const Span columns = SpanOf(g.miniMapX0, g.miniMapStepX, i, g.miniMapWidth);
      int64_t sum = 0, count = 0;
      for (int32_t y = std::max(rows.first, 0); y < rows.end; ++y) {
        for (int32_t x = std::max(columns.first, 0); x < columns.end; ++x) {
          const size_t at = static_cast<size_t>(y) * g.miniMapStride + static_cast<size_t>(x);
          if (at >= kMiniMapBytes) continue;
          sum += std::max<int32_t>(p.miniMapData[at], low);
          ++count;
        }
      }
      const int64_t mean = count != 0 ? sum / count : sum;
      const int64_t level = (mean - low) * scale;
      const uint32_t tile = j * g.tilesX + i;
      if (tile >= kMaxTiles) return;
      context.output.tiles[tile].miniMapLevel = level < 0        ? 0
                                                : level >= 65536 ? 255
                                                                 : static_cast<uint8_t>(level >> 8);
    }
  }
}

}  // namespace PDAF::PixelEngine
