// How a rectangle of the sensor is cut into tiles on the focus grid, and into chunks that one
// pixel-engine run measures. Chunks of one region overlap by the pooling border, so that a tile's
// result never depends on a neighbour that another chunk measured.
#pragma once

#include "q6isp/filters/PDAF/PDAFFocusTuning.h"
#include "q6isp/filters/PDAF/PDAFRecords.h"

namespace PDAF {

struct Sensor;
struct Update;

/// The tiles of `roi` within `clip`, at most `maxTiles`; true when the snapped rectangle is empty.
bool GetTiling(const Sensor& sensor, const Rect& clip, const Rect& roi, int maxTiles,
               Rect& tileRect, Vector2& count, Vector2& size);
/// The next chunk of tiles: all rows, as many columns as the budget allows; advances `cursor`.
Rect GetNextChunk(const FocusTuning::Engine& engine, const Vector2& count, int budget, int& cursor);
/// The part of an update's chunk whose results are complete: `src` in chunk tiles, `dst` in the
/// region's tiles.
void GetValidUpdateSubset(const Update& update, const Vector2& regionCount, Rect& src, Rect& dst);

/// The tile border that chunks share: the pooling windows, and the focus-map merge window when
/// the focus map runs.
int ChunkBorder(const int32_t poolWindow[2], bool focusMap, int focusMapWindow);
/// Columns, rows and cursor as one chunking step takes them.
Rect ChunkColumns(const Vector2& count, int columns, int border, int& cursor);

/// Left and top the larger, right and bottom the smaller; {left, top, 0, 0} when nothing is left.
Rect Intersect(const Rect& a, const Rect& b);
inline bool IsEmpty(const Rect& rect) { return rect.w < 1 || rect.h < 1; }
/// Width × height, negatives as 0.
inline int64_t Area(const Rect& rect) {
  return rect.w > 0 && rect.h > 0 ? int64_t{rect.w} * rect.h : 0;
}

}  // namespace PDAF
