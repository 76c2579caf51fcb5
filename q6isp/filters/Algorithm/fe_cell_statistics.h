// The front-end statistics record as the lens-shading and finger-occlusion filters read it: the
// first buffer of a statistics message. It describes a grid of cells (a thumbnail, or the
// statistics window) and up to two sample areas, each given by an address or, with address 0, by
// an offset from the record. Samples are 16-bit values at the stride per cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace q6isp {

struct sFECellStatistics {
  uint8_t hShift;  ///< Horizontal shift code.
  uint8_t vShift;
  uint8_t pad2[2];
  uint32_t size;  ///< Width in the high 16 bits, height in the low.
  uint16_t x;     ///< Window origin.
  uint16_t y;
  uint16_t cellWidth;
  uint16_t cellHeight;
  uint32_t stride;     ///< 16-bit samples a cell.
  uint32_t fullWidth;  ///< Also a 16.16 horizontal scale.
  uint32_t fullHeight;
  uint32_t pad28;
  uint64_t area0Address;  ///< 0: the area lies at `area0Offset` from the record.
  uint32_t area0Offset;
  uint32_t area0Size;  ///< Bytes.
  uint64_t area1Address;
  uint32_t area1Offset;
  uint32_t area1Size;

  uint16_t Width() const { return static_cast<uint16_t>(size >> 16); }
  uint16_t Height() const { return static_cast<uint16_t>(size & 0xFFFF); }
};
static_assert(sizeof(sFECellStatistics) == 64 && offsetof(sFECellStatistics, stride) == 16 &&
              offsetof(sFECellStatistics, area0Address) == 32 &&
              offsetof(sFECellStatistics, area1Address) == 48);

/// The samples of one area of a record that lies in `record`'s bytes: its address resolved
/// through the checked call, or its offset inside the record; empty when neither holds.
std::optional<std::span<const uint16_t>> CellSamples(const sFECellStatistics& stats,
                                                     std::span<const std::byte> record, int area);

}  // namespace q6isp
