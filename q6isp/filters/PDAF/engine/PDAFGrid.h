// Where a sensor's focus pixels lie: lattices of sample points, the list of lattices that one
// phase block each forms, rectangles, the lens-position to focus-distance model and
// piecewise-linear curves. Plain values; the integer operations are signed 32-bit and every
// division truncates toward zero, so the results are the same on every port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/pdaf_rect.h"

namespace PDAF {

/// The two halves of a horizontal and of a vertical phase pair; stored as a signed 32-bit value.
enum Phase : int32_t { H0 = 0, H1 = 1, V0 = 2, V1 = 3 };
inline constexpr int kPhaseCount = 4;

/// "H0", "H1", "V0", "V1", as the logs print them; "??" outside the four.
const char* PhaseName(int32_t phase);

/// A pair of integers: tile counts and tile sizes.
struct Vector2 {
  int32_t x;
  int32_t y;
};
static_assert(sizeof(Vector2) == 8);

/// A regular lattice in sensor pixels: point (i, j) lies at (originX + i·stepX, originY + j·stepY).
/// Values attached to a grid are stored row by row, countX a row.
struct Grid {
  int32_t originX;
  int32_t originY;
  int32_t countX;
  int32_t countY;
  int32_t stepX;  ///< > 0.
  int32_t stepY;  ///< > 0.

  /// Resamples `in` (on `src`) bilinearly onto the points of `dst`, row by row into `out`. Points
  /// outside the source take its nearest edge value. The source needs two points a direction.
  static void Interp2D(const Grid& src, const Grid& dst, const int16_t* in, int16_t* out);
  /// The points inside [x0, x1) × [y0, y1), relative to (x0, y0); counts 0 when none.
  static Grid Crop(const Grid& grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  /// The grid as seen after binning the sensor output by binX × binY.
  static Grid Bin(const Grid& grid, int32_t binX, int32_t binY);
  /// Shrinks [x0, x1) × [y0, y1) to whole grid cells; true when nothing is left.
  static bool SnapRect(const Grid& grid, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);
};
static_assert(sizeof(Grid) == 24 && offsetof(Grid, stepY) == 20);

/// The blocks of focus pixels, one area a phase block; only the first `count` areas are meaningful.
struct FocusLayout {
  static constexpr int kMaxAreas = 16;

  struct Area {
    int32_t phase;  ///< A `Phase`.
    Grid grid;
  };

  int32_t count;  ///< 0 to 16.
  Area areas[kMaxAreas];

  /// Crops every area of `in` as `Grid::Crop` does and keeps the non-empty ones, in order.
  static void Crop(const FocusLayout& in, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   FocusLayout& out);
  /// Sorts the areas by originY, then originX, both ascending; equal origins in no set order.
  static void Sort(FocusLayout& layout);
  /// Size of the mosaic that the areas of a sorted layout form.
  static void GetCombinedCount(const FocusLayout& layout, int32_t& columns, int32_t& rows);
};
static_assert(sizeof(FocusLayout::Area) == 28 && sizeof(FocusLayout) == 4 + 16 * 28);

/// Lens position to focus distance, interpolated over a key (the camera's inclination in degrees).
struct FocusDistanceModel {
  static constexpr uint32_t kMaxPoints = 5;
  static constexpr int16_t kInfinity = 32767;

  struct Point {
    int16_t key;       ///< Ascending from point to point.
    int16_t gain;      ///< Scale of the conversion at this key.
    int16_t infinity;  ///< Lens position of focus at infinity at this key.
  };

  uint32_t count;  ///< 0 to 5.
  Point points[kMaxPoints];

  /// The focus distance; `kInfinity` at the infinity position, 0 for an empty model.
  int16_t PositionToDistance(int16_t key, int16_t lensPosition) const;
};
static_assert(sizeof(FocusDistanceModel) == 36 && offsetof(FocusDistanceModel, points) == 4);

/// One point of a piecewise-linear curve; a curve's x do not decrease.
struct CurvePoint {
  float x;
  float y;
};
static_assert(sizeof(CurvePoint) == 8);
using LinearPoint = CurvePoint;

/// The curve's value at x, held at the end values outside the points; `n` is at least 2.
float EstimateCurve(const CurvePoint* points, int n, float x);
/// The same computation under the name that the block generators use.
float LinearInterp(const LinearPoint* points, int n, float x);

}  // namespace PDAF
