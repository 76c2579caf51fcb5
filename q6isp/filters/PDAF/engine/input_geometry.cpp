// Where a crop's focus pixels lie in the buffers of the two extraction units: the crop is split at
// the grid-snapped middle of the two AFE windows, and each part is expressed in focus-grid cells
// of its unit's window, with its first phases and, in the FPC-assisted modes, the offset and row
// widths of the FPC stream.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PixelEngineSetup.h"

namespace PDAF {

namespace {

using Unit = PixelEngine::Geometry::AFE::Unit;

bool IsSet(const Rect& r) { return r.w >= 1 && r.h >= 1; }
bool IsEmpty(const Rect& r) { return r.w <= 0 || r.h <= 0; }

Rect Intersect(const Rect& a, const Rect& b) {
  const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

struct Parts {
  Rect unit[2];
};

Parts SplitCrop(const Grid& grid, const Rect& crop, const Rect afe[2]) {
  Parts parts{};
  if (!IsSet(afe[1])) {
    parts.unit[0] = Intersect(crop, afe[0]);
    return parts;
  }
  if (!IsSet(afe[0])) {
    parts.unit[1] = Intersect(crop, afe[1]);
    return parts;
  }
  int32_t mid = (afe[0].x + afe[0].w + afe[1].x) / 2;
  mid -= base::Remainder(mid - grid.originX, grid.stepX);
  const Rect left{afe[0].x, afe[0].y, mid - afe[0].x, afe[0].h};
  const Rect p0 = Intersect(crop, left);
  parts.unit[0] = p0;
  if (p0.x == crop.x && p0.w == crop.w && p0.h == crop.h && afe[0].y <= crop.y) return parts;
  if (!IsEmpty(p0)) {
    const int32_t end = p0.x + p0.w;
    // A window 1 off the grid can start right of the snapped middle: its part starts at the
    // window, never before it.
    parts.unit[1] = Intersect({end, crop.y, crop.x + crop.w - end, crop.h}, afe[1]);
  } else {
    parts.unit[1] = Intersect(crop, afe[1]);
  }
  return parts;
}

void FirstPhases(const FocusLayout& sorted, int32_t& horizontal, int32_t& vertical) {
  horizontal = vertical = -1;
  for (int32_t i = 0; i < sorted.count; ++i) {
    const int32_t phase = sorted.areas[i].phase;
    if (horizontal < 0 && (phase == H0 || phase == H1)) horizontal = phase;
    if (vertical < 0 && (phase == V0 || phase == V1)) vertical = phase;
  }
}

FocusLayout CroppedSorted(const FocusLayout& layout, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1) {
  FocusLayout out;
  FocusLayout::Crop(layout, x0, y0, x1, y1, out);
  FocusLayout::Sort(out);
  return out;
}

void FillUnit(const SensorDescr& descr, uint32_t passThrough, const Rect& part, const Rect& afe,
              Unit& unit) {
  const Grid& grid = descr.focusGrid;
  const FocusLayout sorted =
      CroppedSorted(descr.focusLayout, part.x, part.y, part.x + part.w, part.y + part.h);
  unit.width = static_cast<uint32_t>(base::DivideOrZero(afe.w, grid.stepX));
  unit.height = static_cast<uint32_t>(base::DivideOrZero(afe.h, grid.stepY));
  unit.x0 = static_cast<uint32_t>(base::DivideOrZero(part.x - afe.x, grid.stepX));
  unit.y0 = static_cast<uint32_t>(base::DivideOrZero(part.y - afe.y, grid.stepY));
  unit.x1 = static_cast<uint32_t>(base::DivideOrZero(part.x + part.w - afe.x, grid.stepX));
  unit.y1 = static_cast<uint32_t>(base::DivideOrZero(part.y + part.h - afe.y, grid.stepY));
  FirstPhases(sorted, unit.phaseH, unit.phaseV);
  unit.passed = passThrough;
}

/// The distinct FPC row widths of a window's layout in order of first appearance; false for a
/// third distinct width, which the stream's two-width model cannot describe.
bool RowWidths(const FocusLayout& sorted, int32_t widths[2], int32_t& distinct) {
  distinct = 0;
  int32_t last = -1;
  for (int32_t i = 0; i < sorted.count;) {
    const int32_t originY = sorted.areas[i].grid.originY;
    int32_t sum = 0;
    for (; i < sorted.count && sorted.areas[i].grid.originY == originY; ++i) {
      sum += 2 * sorted.areas[i].grid.countX;
    }
    if (sum == last) continue;
    last = sum;
    if (distinct > 0 && widths[0] == sum) continue;
    if (distinct > 1 && widths[1] == sum) continue;
    if (distinct == 2) return false;
    widths[distinct++] = sum;
  }
  return true;
}

void FillStream(const SensorDescr& descr, const Rect& part, const Rect& fpc, Unit& unit) {
  const FocusLayout window =
      CroppedSorted(descr.focusLayout, fpc.x, fpc.y, fpc.x + fpc.w, fpc.y + fpc.h);
  int32_t widths[2] = {}, distinct = 0;
  if (!RowWidths(window, widths, distinct) || distinct == 0) return;
  int32_t columns = 0, rowsAbove = 0, columnsLeft = 0, rows = 0;
  FocusLayout above;
  FocusLayout::Crop(window, 0, 0, fpc.w, part.y - fpc.y, above);
  FocusLayout::GetCombinedCount(above, columns, rowsAbove);
  FocusLayout left;
  FocusLayout::Crop(window, 0, part.y - fpc.y, part.x - fpc.x, part.y - fpc.y + part.h, left);
  FocusLayout::GetCombinedCount(left, columnsLeft, rows);
  int64_t offset = 0;
  for (int32_t row = 0; row < rowsAbove; ++row) offset += widths[row % distinct];
  const int32_t first = rowsAbove % distinct;
  unit.fpcOffset = static_cast<uint32_t>(2 * (offset + 2 * int64_t{columnsLeft}));
  unit.fpcPitchEven = static_cast<uint32_t>(2 * widths[first]);
  unit.fpcPitchOdd = static_cast<uint32_t>(2 * widths[distinct == 2 ? 1 - first : first]);
}

}  // namespace

void GetPixelEngineInputGeometryForCrop(const SensorDescr& descr, uint32_t inputMode,
                                        uint32_t passThrough, const Rect& crop,
                                        const Rect afeWindows[2], const Rect fpcWindows[2],
                                        PixelEngine::Geometry::AFE& geometry) {
  std::memset(&geometry, 0, sizeof(geometry));
  const Parts parts = SplitCrop(descr.focusGrid, crop, afeWindows);
  for (uint32_t u = 0; u < 2; ++u) {
    const Rect& part = parts.unit[u];
    if (IsEmpty(part)) continue;
    FillUnit(descr, passThrough, part, afeWindows[u], geometry.unit[u]);
    if (inputMode < 2) FillStream(descr, part, fpcWindows[u], geometry.unit[u]);
  }
}

}  // namespace PDAF
