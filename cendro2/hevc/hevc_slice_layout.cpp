#include "cendro2/hevc/hevc_slice_layout.h"

#include <algorithm>

namespace cendro {

uint8_t SliceOfRow(const SliceLayout& layout, uint32_t row) {
  if (layout.map.empty()) return 0;
  const uint32_t index = layout.map_step == 2 ? (row >> 1) & 0x7F : row;
  return layout.map[std::min<size_t>(index, layout.map.size() - 1)];
}

uint32_t SegmentLength(const SliceLayout& layout, uint32_t row, uint32_t rows) {
  const uint32_t b = std::max(layout.segment_rows, 1u);
  if (std::min(layout.multi_slice, b) >= rows) return rows;
  // A slice ends where the map's value changes, as the coders end it: a slice of several segments
  // holds more segments than slice numbers, so the count of segments cannot name the next slice.
  uint32_t length = 1;
  for (uint32_t next = layout.first_row + row + 1;
       row + length < rows && next % b != 0 &&
       SliceOfRow(layout, next) == SliceOfRow(layout, next - 1);
       ++next)
    ++length;
  return length;
}

}  // namespace cendro
