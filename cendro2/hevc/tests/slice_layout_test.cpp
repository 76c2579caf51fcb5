// The grouping of a run's coding-tree rows into slice segments.
#include <array>
#include <vector>

#include <gmock/gmock.h>

#include "cendro2/hevc/hevc_slice_layout.h"

namespace cendro {
namespace {

/// The first row of each segment of a run of `rows`.
std::vector<uint32_t> SegmentStarts(const SliceLayout& layout, uint32_t rows) {
  std::vector<uint32_t> starts;
  for (uint32_t r = 0; r < rows;) {
    starts.push_back(r);
    r += SegmentLength(layout, r, rows);
  }
  return starts;
}

struct Case {
  const char* name;
  std::vector<uint8_t> map;
  uint32_t multi_slice, segment_rows, rows;
  std::vector<uint32_t> starts;
  uint32_t first_row = 0;  ///< The picture's row that the run begins at.
};

class HevcSliceLayout : public testing::TestWithParam<Case> {};

TEST_P(HevcSliceLayout, SegmentsStartWhereTheMapOrTheSegmentHeightSays) {
  const Case& c = GetParam();
  const SliceLayout layout{.map = c.map,
                           .map_step = 1,
                           .multi_slice = c.multi_slice,
                           .segment_rows = c.segment_rows,
                           .first_row = c.first_row};
  EXPECT_THAT(SegmentStarts(layout, c.rows), testing::ElementsAreArray(c.starts));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HevcSliceLayout,
    testing::Values(
        // One slice, B at least the rows: one segment over all.
        Case{"OneSlice", std::vector<uint8_t>(12, 0), 0, 12, 12, {0}},
        // One slice cut every four rows: segments at 0, 4 and 8.
        Case{"SegmentsOfFourRows", std::vector<uint8_t>(12, 0), 0, 4, 12, {0, 4, 8}},
        // Three slices by the map, B over the picture.
        Case{"ThreeSlicesByTheMap", {0, 0, 1, 1, 1, 2}, 1, 6, 6, {0, 2, 5}},
        // Slices of three rows cut every two: a slice holds several segments and begins where
        // the map's value changes, between the multiples of B.
        Case{"SlicesAcrossSegments", {0, 0, 0, 1, 1, 1, 2, 2}, 1, 2, 8, {0, 2, 3, 4, 6}},
        // A B of 0 counts as one row a segment.
        Case{"ZeroSegmentHeight", std::vector<uint8_t>(3, 0), 0, 0, 3, {0, 1, 2}},
        // A run of rows 4 to 11 of the picture cut every three rows: its own segment at row 4,
        // then the picture's at 6 and 9 (the run's 2 and 5).
        Case{"RunInsideASegment", std::vector<uint8_t>(12, 0), 0, 3, 8, {0, 2, 5}, 4}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(HevcSliceLayoutMap, PicturesOverEightThousandRowsShareEachMapByteBetweenTwoRows) {
  std::array<uint8_t, 256> map{};
  map[3] = 1;
  const SliceLayout layout{.map = map, .map_step = 2, .multi_slice = 1, .segment_rows = 64};
  EXPECT_EQ(SliceOfRow(layout, 5), 0);
  EXPECT_EQ(SliceOfRow(layout, 6), 1);
  EXPECT_EQ(SliceOfRow(layout, 7), 1);
  // The row's half wraps at 128 map bytes.
  EXPECT_EQ(SliceOfRow(layout, 256 + 6), 1);
}

}  // namespace
}  // namespace cendro
