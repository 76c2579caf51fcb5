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

/// A map whose last byte, row 255's, begins a slice of its own.
std::vector<uint8_t> LastMapRowBeginsASlice() {
  std::vector<uint8_t> map(256, 0);
  map[255] = 1;
  return map;
}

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
        Case{"RunInsideASegment", std::vector<uint8_t>(12, 0), 0, 3, 8, {0, 2, 5}, 4},
        // A slice of one row inside a segment of four: it begins at row 2 and the next at 3.
        Case{"OneRowSliceInASegment", {0, 0, 1, 2, 2, 2}, 1, 4, 6, {0, 2, 3, 4}},
        // A map that goes back to an earlier slice number, or skips one, still cuts where the
        // value changes.
        Case{"MapReturnsToAnEarlierSlice", {0, 0, 1, 1, 0, 0}, 1, 6, 6, {0, 2, 4}},
        Case{"MapSkipsASliceNumber", {0, 0, 2, 2, 3, 3}, 1, 6, 6, {0, 2, 4}},
        // Picture rows 5 to 12 in slices of three cut every two: the run begins inside slice 1
        // (rows 3 to 5) and inside the segment of rows 4 and 5; then rows 6, 8, 9, 10 and 12.
        Case{"RunInsideASliceAndASegment",
             {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
             1,
             2,
             8,
             {0, 1, 3, 4, 5, 7},
             5},
        // Picture rows 240 to 263 cut every eight: row 255 begins the map's last slice, and the
        // rows past the map belong to it, so only the multiple of B at 256 cuts again.
        Case{"LastMapRowBeginsASlice", LastMapRowBeginsASlice(), 1, 8, 24, {0, 8, 15, 16}, 240}),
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
