// Grid, layout and curve operations. Integer arithmetic is signed 32-bit with divisions that
// truncate toward zero, as the generators and decoders that build on it expect; a zero step or
// count outside the data model gives 0 rather than a trap.
#include "q6isp/filters/PDAF/engine/PDAFGrid.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace PDAF {

namespace {

using base::DivideOrZero;

/// Cell index and offset of coordinate `v` along one source axis, held at the last cell.
struct Cell {
  // Index of the point at the cell's lower edge; the offset runs from 0 to a full step.
  int32_t index;
  int32_t offset;
};

Cell CellOf(int32_t v, int32_t origin, int32_t step, int32_t count) {
  // Coordinates before the first point are held on it. With origin 10, step 20 and 4 points, 55
  // gives index 2 and offset 5.
  const int32_t r = v <= origin ? 0 : v - origin;
  const int32_t index = DivideOrZero(r, step);
  // The last usable cell starts at the second-to-last point. Returning a full step as offset puts
  // all the weight on the final point, so the neighbour read by Interp2D stays inside the source.
  if (index > count - 2) return {count - 2, step};
  return {index, r - index * step};
}

/// One axis of `Grid::Crop`: first point offset from `lo`, and the count inside [lo, hi).
struct Span {
  int32_t first;
  int32_t count;
};

Span CropAxis(int32_t origin, int32_t step, int32_t count, int32_t lo, int32_t hi) {
  // Rounds up to the first grid point not below lo. Points 10, 30, 50, 70, 90 cropped to [25, 75)
  // start at 30 and keep three; the returned offset is 5.
  const int32_t first = origin + DivideOrZero(step - 1 + std::max(lo - origin, 0), step) * step;
  // The added 1 makes the end exclusive while still counting the last point.
  const int32_t end = std::min(origin + (count - 1) * step + 1, hi);
  const int32_t n = DivideOrZero(step - 1 + std::max(end - first, 0), step);
  return {first - lo, n};
}

/// One axis of binning: keeps the parity in the 2 × 2 colour cell.
void BinAxis(int32_t& origin, int32_t& step, int32_t bin) {
  if (bin < 2) return;
  // Origin 13 with bin 2 becomes 1 + 2 * 3 = 7: whole colour cells are scaled and the odd
  // remainder is added back.
  origin = origin % 2 + 2 * DivideOrZero(origin, 2 * bin);
  step = DivideOrZero(step, bin);
}

/// One axis of `SnapRect`.
void SnapAxis(int32_t origin, int32_t step, int32_t count, int32_t& lo, int32_t& hi) {
  const int32_t first = origin + DivideOrZero(std::max(lo - origin, 0) + step - 1, step) * step;
  // Only whole cells count, so the last start lies a step before both hi and the final point. For
  // points 10 to 90 in steps of 20, [25, 75) snaps to [30, 70).
  const int32_t end = std::min(origin + (count - 2) * step + 1, hi - step + 1);
  const int32_t n = DivideOrZero(std::max(end - first, 0) + step - 1, step);
  lo = first;
  hi = first + n * step;
}

bool Before(const FocusLayout::Area& a, const FocusLayout::Area& b) {
  // Row first, then column; GetCombinedCount needs areas in this grouping.
  if (a.grid.originY != b.grid.originY) return a.grid.originY < b.grid.originY;
  return a.grid.originX < b.grid.originX;
}

}  // namespace

const char* PhaseName(int32_t phase) {
  static constexpr const char* kNames[kPhaseCount] = {"H0", "H1", "V0", "V1"};
  return phase >= 0 && phase < kPhaseCount ? kNames[phase] : "??";
}

void Grid::Interp2D(const Grid& src, const Grid& dst, const int16_t* in, int16_t* out) {
  if (dst.countX < 1 || dst.countY < 1) return;
  // The output is left untouched on these early returns.
  if (src.countX < 2 || src.countY < 2) return;  // No cell to interpolate in.
  for (int32_t j = 0; j < dst.countY; ++j) {
    const Cell cy = CellOf(dst.originY + j * dst.stepY, src.originY, src.stepY, src.countY);
    for (int32_t i = 0; i < dst.countX; ++i) {
      const Cell cx = CellOf(dst.originX + i * dst.stepX, src.originX, src.stepX, src.countX);
      // Both arrays are packed row by row, with a stride equal to their own countX.
      const int16_t* row = in + cy.index * src.countX + cx.index;
      const int32_t a = row[0], b = row[1], c = row[src.countX], d = row[src.countX + 1];
      // Blends along x on both rows, then along y, truncating each time. Values 100 and 200 at
      // offset 4 of 16 give 125.
      const int32_t top = DivideOrZero((src.stepX - cx.offset) * a + cx.offset * b, src.stepX);
      const int32_t bottom = DivideOrZero((src.stepX - cx.offset) * c + cx.offset * d, src.stepX);
      const int32_t value =
          DivideOrZero(top * (src.stepY - cy.offset) + bottom * cy.offset, src.stepY);
      out[j * dst.countX + i] = static_cast<int16_t>(value);
    }
  }
}

Grid Grid::Crop(const Grid& grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // The resulting origins are relative to the crop's corner, not to the old frame.
  const Span x = CropAxis(grid.originX, grid.stepX, grid.countX, x0, x1);
  const Span y = CropAxis(grid.originY, grid.stepY, grid.countY, y0, y1);
  return {x.first, y.first, x.count, y.count, grid.stepX, grid.stepY};
}

Grid Grid::Bin(const Grid& grid, int32_t binX, int32_t binY) {
  Grid binned = grid;
  BinAxis(binned.originX, binned.stepX, binX);
  BinAxis(binned.originY, binned.stepY, binY);
  return binned;
}

bool Grid::SnapRect(const Grid& grid, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  SnapAxis(grid.originX, grid.stepX, grid.countX, x0, x1);
  SnapAxis(grid.originY, grid.stepY, grid.countY, y0, y1);
  // True means that no whole cell fits and the rectangle is empty.
  return x1 <= x0 || y1 <= y0;
}

void FocusLayout::Crop(const FocusLayout& in, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       FocusLayout& out) {
  // Cleared before the input is read, so `in` and `out` must be different objects.
  out = FocusLayout{};
  const int32_t count = std::clamp(in.count, 0, kMaxAreas);
  for (int32_t k = 0; k < count; ++k) {
    const Grid cropped = Grid::Crop(in.areas[k].grid, x0, y0, x1, y1);
    // Areas with no point left are dropped and the rest move up in their original order.
    if (cropped.countX != 0 && cropped.countY != 0) {
      out.areas[out.count++] = {in.areas[k].phase, cropped};
    }
  }
}

void FocusLayout::Sort(FocusLayout& layout) {
  const int32_t count = std::clamp(layout.count, 0, kMaxAreas);
  std::sort(layout.areas, layout.areas + count, Before);
}

void FocusLayout::GetCombinedCount(const FocusLayout& layout, int32_t& columns, int32_t& rows) {
  columns = 0;
  rows = 0;
  const int32_t count = std::clamp(layout.count, 0, kMaxAreas);
  if (count == 0) return;
  const int32_t firstRowY = layout.areas[0].grid.originY;
  for (int32_t k = 0; k < count; ++k) {
    const Grid& grid = layout.areas[k].grid;
    // Expects a sorted layout: columns add up over the first row of areas, and rows grow once per
    // change of originY. Four areas of 8 by 6 in a 2 by 2 arrangement give 16 and 12.
    if (grid.originY == firstRowY) columns += grid.countX;
    if (k == 0 || grid.originY != layout.areas[k - 1].grid.originY) rows += grid.countY;
  }
}

int16_t FocusDistanceModel::PositionToDistance(int16_t key, int16_t lensPosition) const {
  const uint32_t n = std::min(count, kMaxPoints);
  if (n == 0) return 0;
  uint32_t k = 1;
  while (k < n && points[k].key <= key) ++k;
  k = std::min(k, n - 1);
  // With one point the segment runs to the unused second point.
  if (k == 0) k = 1;
  const Point& lo = points[k - 1];
  const Point& hi = points[k];
  int32_t t = 256;
  if (hi.key != lo.key) {
    // An 8-bit weight for the upper point: halfway between two keys gives 128. The clamp holds
    // keys outside the table at its end points.
    t = std::clamp(DivideOrZero((key - lo.key) * 256, hi.key - lo.key), 0, 256);
  }
  const int32_t inf = (t * hi.infinity + (256 - t) * lo.infinity) >> 8;
  // Also keeps the difference used as divisor below from being zero.
  if (lensPosition == inf) return kInfinity;
  const int32_t g = (t * hi.gain + (256 - t) * lo.gain) >> 8;
  // The numerator is 2^24: a gain of 256 at 64 positions from infinity gives 1024. The result is
  // clamped before it is narrowed to 16 bits.
  const int32_t d = DivideOrZero(16'777'216, g * (lensPosition - inf));
  return static_cast<int16_t>(std::clamp(d, -32'768, 32'767));
}

float EstimateCurve(const CurvePoint* points, int n, float x) {
  if (n < 2) return n == 1 ? points[0].y : 0.0f;  // Not a curve: nothing to read past.
  // Finds the first point beyond x, so points must be in ascending order. Past either end the
  // clamp below holds the end value instead of extrapolating.
  int i = 1;
  while (i < n - 1 && !(points[i].x > x)) ++i;
  const CurvePoint& lo = points[i - 1];
  const CurvePoint& hi = points[i];
  // Two points at the same x would divide by zero; the lower one's value is used.
  if (hi.x == lo.x) return lo.y;
  const float t = std::clamp((x - lo.x) / (hi.x - lo.x), 0.0f, 1.0f);
  return t * hi.y + (1.0f - t) * lo.y;
}

float LinearInterp(const LinearPoint* points, int n, float x) {
  return EstimateCurve(points, n, x);
}

}  // namespace PDAF
