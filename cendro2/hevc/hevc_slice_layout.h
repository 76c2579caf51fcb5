// Where an HEVC run's slices and slice segments lie: the row-to-slice map and the segment height
// B group the run's coding-tree rows. A segment starts at the run's first row, at each row whose
// map value differs from the row's above (a new slice), and at each multiple of B. The map and the
// multiples of B are the picture's: the coders end a segment every B rows from the picture's top,
// so a run that resumes a frame inside a segment begins one of its own and ends it at the next such
// row. The slice offsets of the transcode and the slice headers walk the same grouping.
#pragma once

#include <cstdint>
#include <span>

namespace cendro {

struct SliceLayout {
  std::span<const uint8_t> map;  ///< The slice number of each coding-tree row.
  uint32_t map_step;             ///< Rows per map byte: 1, or 2 for pictures over 8,192 rows.
  uint32_t multi_slice;          ///< 1 when the map names more than one slice.
  uint32_t segment_rows;         ///< B; 0 counts as 1.
  uint32_t first_row = 0;        ///< The picture's coding-tree row that the run begins at.
};

/// The slice of the picture's coding-tree row `row`.
uint8_t SliceOfRow(const SliceLayout& layout, uint32_t row);
/// Rows of the segment that starts at the run's `row`, of the run's `rows` in all.
uint32_t SegmentLength(const SliceLayout& layout, uint32_t row, uint32_t rows);

}  // namespace cendro
