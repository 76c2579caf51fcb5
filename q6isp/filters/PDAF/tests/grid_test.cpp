// Grids, layouts, distance models and curves against values worked out by hand.
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PDAFGrid.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"

namespace {

using PDAF::FocusDistanceModel;
using PDAF::FocusLayout;
using PDAF::Grid;

// Grid fields run originX, originY, countX, countY, stepX, stepY, so `src` has columns at 10, 20,
// 30 and rows at 20, 30.
TEST(PdafGrid, Interp2DHoldsTheEdgesAndBlendsInside) {
  const Grid src{10, 20, 3, 2, 10, 10};
  // Values are stored row by row, three to a row. At x = 15 the blend is halfway from 0 to 100,
  // giving 50; y = 15 lies above the first source row and takes that row's values.
  const int16_t in[6] = {0, 100, 200, 1000, 1100, 1200};
  // x 0, 15, 30, 45 and y 15, 30: left of, inside, on and beyond the source; above and on.
  const Grid dst{0, 15, 4, 2, 15, 15};
  int16_t out[8] = {};
  Grid::Interp2D(src, dst, in, out);
  const std::vector<int16_t> expected = {0, 50, 200, 200, 1000, 1050, 1200, 1200};
  EXPECT_EQ(std::vector<int16_t>(out, out + 8), expected);

  int16_t untouched[1] = {77};
  Grid::Interp2D(src, Grid{0, 0, 0, 1, 1, 1}, in, untouched);
  EXPECT_EQ(untouched[0], 77) << "an empty destination writes nothing";
}

TEST(PdafGrid, CropBinAndSnap) {
  const Grid g{18, 19, 262, 374, 16, 8};
  const Grid inside = Grid::Crop(g, 0, 0, 100, 40);
  EXPECT_EQ(inside.originX, 18);
  EXPECT_EQ(inside.countX, 6) << "18, 34, 50, 66, 82, 98";
  EXPECT_EQ(inside.originY, 19);
  EXPECT_EQ(inside.countY, 3) << "19, 27, 35";
  // The cropped origin is relative to the window's corner: point (34, 27) lies on the grid and
  // becomes (0, 0). Only the column at 18 is lost, which leaves 261 of 262.
  const Grid onPoint = Grid::Crop(g, 34, 27, 4224, 3024);
  EXPECT_EQ(onPoint.originX, 0);
  EXPECT_EQ(onPoint.originY, 0);
  EXPECT_EQ(onPoint.countX, 261);
  const Grid outside = Grid::Crop(g, 5000, 0, 6000, 3024);
  EXPECT_EQ(outside.countX, 0);

  // Plain halving would turn 18 into 9; the result is 8, so an even origin stays even just as the
  // odd 19 becomes an odd 9. Steps are simply divided.
  const Grid even = Grid::Bin({18, 19, 4, 4, 8, 16}, 2, 2);
  EXPECT_EQ(even.originX, 8);
  EXPECT_EQ(even.stepX, 4);
  EXPECT_EQ(even.originY, 9) << "an odd origin keeps its parity";
  EXPECT_EQ(even.stepY, 8);
  const Grid same = Grid::Bin(g, 1, 1);
  EXPECT_EQ(same.originX, g.originX);
  EXPECT_EQ(same.stepY, g.stepY);

  const Grid lattice{0, 0, 10, 10, 8, 8};
  // SnapRect changes its corners in place and returns true when no cell is left: 3 moves up to 8
  // and 9 moves down to 8, so the width is zero.
  int32_t x0 = 3, y0 = 0, x1 = 9, y1 = 80;
  EXPECT_TRUE(Grid::SnapRect(lattice, x0, y0, x1, y1)) << "narrower than one cell";
  x0 = 0, y0 = 0, x1 = 73, y1 = 73;
  EXPECT_FALSE(Grid::SnapRect(lattice, x0, y0, x1, y1));
  EXPECT_EQ(x1, 72) << "the last point has no right neighbour";
  EXPECT_EQ(y1, 72);
  // The rectangle only shrinks: the start rounds up to a lattice point (5 to 8), the end rounds
  // down (33 to 32), and 40 is already on one.
  x0 = 5, y0 = 5, x1 = 40, y1 = 33;
  EXPECT_FALSE(Grid::SnapRect(lattice, x0, y0, x1, y1));
  EXPECT_EQ(x0, 8);
  EXPECT_EQ(x1, 40);
  EXPECT_EQ(y1, 32);
}

TEST(PdafGrid, LayoutCropSortAndCombinedCount) {
  const FocusLayout& layout = PDAF::SENSORDESCR_KA_IMX343_1X1HVC.focusLayout;
  int32_t columns = -1, rows = -1;
  FocusLayout::GetCombinedCount(layout, columns, rows);
  EXPECT_EQ(columns, 524);
  EXPECT_EQ(rows, 374 + 187 + 187);

  FocusLayout cropped;
  FocusLayout::Crop(layout, 0, 0, 4224, 30, cropped);
  ASSERT_EQ(cropped.count, 3) << "V1 starts at row 31";
  EXPECT_EQ(cropped.areas[0].phase, PDAF::H0);
  EXPECT_EQ(cropped.areas[1].phase, PDAF::H1);
  EXPECT_EQ(cropped.areas[2].phase, PDAF::V0);
  EXPECT_EQ(cropped.areas[2].grid.countY, 1);

  FocusLayout shuffled{3,
                       {{PDAF::V1, {5, 30, 1, 1, 1, 1}},
                        {PDAF::H1, {9, 2, 1, 1, 1, 1}},
                        {PDAF::H0, {1, 2, 1, 1, 1, 1}}}};
  // The expected order follows rising originY, with originX deciding between equal rows: (1, 2),
  // (9, 2), (5, 30).
  FocusLayout::Sort(shuffled);
  EXPECT_EQ(shuffled.areas[0].phase, PDAF::H0);
  EXPECT_EQ(shuffled.areas[1].phase, PDAF::H1);
  EXPECT_EQ(shuffled.areas[2].phase, PDAF::V1);

  FocusLayout::GetCombinedCount(FocusLayout{}, columns, rows);
  EXPECT_EQ(columns, 0);
  EXPECT_EQ(rows, 0);
  FocusLayout::GetCombinedCount(FocusLayout{1, {{PDAF::H0, {0, 0, 7, 5, 1, 1}}}}, columns, rows);
  EXPECT_EQ(columns, 7);
  EXPECT_EQ(rows, 5);
}

TEST(PdafGrid, PositionToDistance) {
  // The distance is 2^24 / (gain · (lens − infinity)), truncated: for key 22 that is 2^24 / (1255
  // · 25) = 534.7, stored as 534.
  const FocusDistanceModel& model = PDAF::SENSORDESCR_KA_IMX343_1X1HVC.distanceModel[0];
  struct Case {
    int16_t key, lens, distance;
  };
  const Case cases[] = {
      {-10, 100, 710},  // Below the first key: the first point, 2^24 / (1243 · 19).
      {200, 100, 139},  // Above the last: the last point, 2^24 / (1339 · 90).
      {22, 100, 534},   // t = 125: infinity 75, gain 1255.
      {0, 81, 32767},   // At the infinity position.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model.PositionToDistance(c.key, c.lens), c.distance) << c.key << ", " << c.lens;
  }
  // Gain 1 and infinity 100 put the lens one step to either side, so the quotient is ±2^24 and
  // must saturate to the int16_t limits instead of wrapping. A model without points gives 0.
  const FocusDistanceModel steep{2, {{0, 1, 100}, {10, 1, 100}}};
  EXPECT_EQ(steep.PositionToDistance(5, 101), 32767);
  EXPECT_EQ(steep.PositionToDistance(5, 99), -32768);
  EXPECT_EQ(FocusDistanceModel{}.PositionToDistance(5, 99), 0);
}

TEST(PdafGrid, EstimateCurve) {
  const PDAF::CurvePoint line[2] = {{0.0F, 0.0F}, {10.0F, 100.0F}};
  EXPECT_EQ(PDAF::EstimateCurve(line, 2, 5.0F), 50.0F);
  EXPECT_EQ(PDAF::EstimateCurve(line, 2, -1.0F), 0.0F);
  EXPECT_EQ(PDAF::EstimateCurve(line, 2, 20.0F), 100.0F);
  // Two points at the same x span no width to interpolate over; the first one's value is returned.
  const PDAF::CurvePoint step[2] = {{3.0F, 7.0F}, {3.0F, 9.0F}};
  EXPECT_EQ(PDAF::EstimateCurve(step, 2, 3.0F), 7.0F);
  const PDAF::LinearPoint three[3] = {{0.0F, 2.0F}, {5.0F, 1.9F}, {10.0F, 1.8F}};
  EXPECT_FLOAT_EQ(PDAF::LinearInterp(three, 3, 7.5F), 1.85F);
}

}  // namespace
