// A host shading calibration for tests: a grid of `cols` x `rows` nodes at one spacing, four
// channel tables laid one after another, each gain set by a function of (channel, column, row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "q6isp/wire/lens_shading.h"

namespace q6isp::testing {

struct LscGrid {
  uint16_t cols = 33;
  uint16_t rows = 25;
  uint16_t spacing = 63;
  uint16_t calibWidth = 4032;
  uint16_t calibHeight = 3024;
};

/// The scenario's bowl: g = 8192 + 8((c - 16)^2 + (r - 12)^2) in the greens, +-10 % in 1 and 2.
inline uint16_t Bowl(size_t channel, size_t c, size_t r) {
  const int dc = static_cast<int>(c) - 16;
  const int dr = static_cast<int>(r) - 12;
  const int g = 8192 + 8 * (dc * dc + dr * dr);
  if (channel == 1) return static_cast<uint16_t>(g + g / 10);
  if (channel == 2) return static_cast<uint16_t>(g - g / 10);
  return static_cast<uint16_t>(g);
}

inline std::vector<std::byte> MakeCalibration(
    const LscGrid& grid, const std::function<uint16_t(size_t, size_t, size_t)>& gain = Bowl) {
  const size_t cells = size_t{grid.cols} * grid.rows;
  std::vector<std::byte> record(sizeof(wire::sLSCConfigureHead) + 4 * cells * 2);
  wire::sLSCConfigureHead head{};
  head.header.id = 0xC003;
  head.lsCalibWidth = grid.calibWidth;
  head.lsCalibHeight = grid.calibHeight;
  for (size_t ch = 0; ch < 4; ++ch) {
    uint16_t largest = 0;
    for (size_t i = 0; i < cells; ++i) {
      const uint16_t v = gain(ch, i % grid.cols, i / grid.cols);
      largest = v > largest ? v : largest;
      std::memcpy(record.data() + sizeof(head) + 2 * (ch * cells + i), &v, 2);
    }
    auto& d = head.channelDescr[ch];
    d.maxChannelGain = largest;
    d.gridSpacingX = grid.spacing;
    d.gridSpacingY = grid.spacing;
    d.tableOffset = static_cast<uint16_t>(ch * cells);
    d.rowStride = static_cast<uint16_t>(2 * grid.cols);
    d.gridCols = grid.cols;
    d.gridRows = grid.rows;
  }
  std::memcpy(record.data(), &head, sizeof(head));
  return record;
}

}  // namespace q6isp::testing
