/*
 * Fits a region to the focus grid, divides it into tiles under a count limit, and hands tiles out
 * as column chunks that overlap. GetNextChunk and GetValidUpdateSubset work in tile counts such as
 * GetTiling yields. The caller keeps the cursor between GetNextChunk calls; it returns to 0 once
 * the last columns are handed out. GetValidUpdateSubset trims the shared borders, so the overlap
 * must be at least as wide as the trim.
 */
#include "q6isp/filters/PDAF/engine/PDAFTiling.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/wire/pdaf_update.h"

namespace PDAF {
namespace {

constexpr int kMaxChunkTiles = 128;

/// (a - 1 + b) / b, 0 for a zero divisor.
int32_t CeilDivide(int32_t a, int32_t b) { return base::DivideOrZero(a - 1 + b, b); }

/// Step 5 of the tiling: merge a sliver of 1 to 63 pixels into one tile fewer.
void MergeSliver(int32_t units, int32_t step, int32_t& tileUnits, int32_t count) {
  tileUnits = std::min(tileUnits, units);
  const int32_t leftover = base::Remainder(units, tileUnits) * step;
  // With 100 units of step 16 in tiles of 11, one unit (16 pixels) is left over, so 10 tiles
  // become 9 of ceil(100 / 9) = 12 units. Requiring two tiles keeps the divisor above 0.
  if (leftover >= 1 && leftover <= 63 && count >= 2) tileUnits = CeilDivide(units, count - 1);
}

}  // namespace

Rect Intersect(const Rect& a, const Rect& b) {
  const int64_t left = std::max(a.x, b.x);
  const int64_t top = std::max(a.y, b.y);
  const int64_t right = std::min(int64_t{a.x} + a.w, int64_t{b.x} + b.w);
  const int64_t bottom = std::min(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
  if (right <= left || bottom <= top) {
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), 0, 0};
  }
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

bool GetTiling(const Sensor& sensor, const Rect& clip, const Rect& roi, int maxTiles,
               Rect& tileRect, Vector2& count, Vector2& size) {
  const SensorDescr& descr = *sensor.descr;
  const int32_t px = descr.focusGrid.stepX;
  const int32_t py = descr.focusGrid.stepY;
  // Adds px - 1 in all, px / 2 of it on the left: with a step of 16, 100 to 132 becomes 92 to 139.
  // Clipping comes after, so the widening cannot leave the clip.
  const Rect widened{roi.x - px / 2, roi.y - py / 2, roi.w + px - 1, roi.h + py - 1};
  const Rect clipped = Intersect(widened, clip);
  int32_t x0 = clipped.x, y0 = clipped.y;
  int32_t x1 = clipped.x + clipped.w, y1 = clipped.y + clipped.h;
  const bool empty =
      clipped.w < 1 || clipped.h < 1 || Grid::SnapRect(descr.focusGrid, x0, y0, x1, y1);
  tileRect = empty ? Rect{x0, y0, 0, 0} : Rect{x0, y0, x1 - x0, y1 - y0};
  count = {0, 0};
  size = {0, 0};
  if (empty) return true;

  const int32_t ux = base::DivideOrZero(tileRect.w, px);
  const int32_t uy = base::DivideOrZero(tileRect.h, py);
  int32_t tx = base::DivideOrZero(descr.tuning.minTileWidth, px);
  int32_t ty = base::DivideOrZero(descr.tuning.minTileHeight, py);
  int32_t cx = 0, cy = 0;
  // For 100 × 60 units, 8-unit tiles and a limit of 64, the counts go 13 × 8, 12 × 7, 10 × 6, and
  // 60 tiles fit. The limit must be at least 1, since a nonempty region keeps one tile.
  for (;;) {
    cx = CeilDivide(ux, tx);
    cy = CeilDivide(uy, ty);
    if (int64_t{cx} * cy <= maxTiles) break;
    ++tx;
    ++ty;
  }
  MergeSliver(ux, px, tx, cx);
  MergeSliver(uy, py, ty, cy);
  count = {CeilDivide(ux, std::max(tx, 1)), CeilDivide(uy, std::max(ty, 1))};
  size = {tx * px, ty * py};
  return false;
}

int ChunkBorder(const int32_t poolWindow[2], bool focusMap, int focusMapWindow) {
  int border = std::max(std::max(poolWindow[0], 1) - 1, poolWindow[1] - 1);
  if (focusMap && focusMapWindow != 0) border = std::max(border, (focusMapWindow - 1) / 2);
  return border;
}

Rect ChunkColumns(const Vector2& count, int columns, int border, int& cursor) {
  // At least 2 * border + 1 columns, even beyond the budget, so that the cursor moves on by one or
  // more.
  columns = std::min(std::max(columns, 2 * border + 1), count.x);
  int start = std::max(cursor, 0);
  int end = start + columns;
  // The last chunk slides left to keep its width: 36 columns in chunks of 16 with border 2 start
  // at 0, 12 and 20.
  if (end > count.x) {
    end = count.x;
    start = std::max(count.x - columns, 0);
  }
  cursor = end < count.x ? end - 2 * border : 0;
  return {start, 0, end - start, count.y};
}

Rect GetNextChunk(const FocusTuning::Engine& engine, const Vector2& count, int budget,
                  int& cursor) {
  // Passing true reserves the focus-map border even when the map is off, so for equal windows the
  // overlap covers what GetValidUpdateSubset trims.
  const int border = ChunkBorder(engine.poolWindow, true, engine.focusMapWindow);
  const int tiles = budget <= 0 ? kMaxChunkTiles : std::min(budget, kMaxChunkTiles);
  return ChunkColumns(count, base::DivideOrZero(tiles, count.y), border, cursor);
}

void GetValidUpdateSubset(const Update& update, const Vector2& regionCount, Rect& src, Rect& dst) {
  const PixelEngine::Params& params = update.context.params;
  const int border =
      ChunkBorder(params.poolWindow, params.focusMapEnable != 0, params.focusMapWindow);
  const int32_t x0 = static_cast<int32_t>(update.chunkTileX);
  const int32_t y0 = static_cast<int32_t>(update.chunkTileY);
  const int32_t nx = static_cast<int32_t>(update.chunkTilesX);
  const int32_t ny = static_cast<int32_t>(update.chunkTilesY);
  // Only sides where the region goes on lose their border: with border 2, columns 12 to 28 of 40
  // keep 14 to 26.
  const int32_t left = border > 0 && x0 > 0 ? border : 0;
  const int32_t right = border > 0 && x0 + nx < regionCount.x ? border : 0;
  const int32_t top = border > 0 && y0 > 0 ? border : 0;
  const int32_t bottom = border > 0 && y0 + ny < regionCount.y ? border : 0;
  src = {left, top, nx - right - left, ny - bottom - top};
  dst = Intersect({x0 + left, y0 + top, nx - right - left, ny - bottom - top},
                  {0, 0, regionCount.x, regionCount.y});
  src.w = std::min(src.w, dst.w);
  src.h = std::min(src.h, dst.h);
}

}  // namespace PDAF
