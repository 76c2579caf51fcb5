// What the focus engines read of a frame's front-end statistics besides the header's named
// fields: the per-window focus records, the integral image of the focus tiles, and the focus
// tile section of the header (object enables, integral grid, tile counts, object-0 tiles).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace q6isp {

/// One focus window's results: ten filter outputs, four words, five channel sums, sums of
/// squares and pixel counts.
struct sAFWindowStats {
  static constexpr size_t kFilters = 10;
  static constexpr size_t kChannels = 5;
  struct Word {
    Le<uint32_t> value;
    std::byte pad[4];
  };

  Le<uint64_t> filterSum[kFilters];
  std::byte reserved80[16];
  Word word[4];
  Le<uint64_t> channelSum[kChannels];
  std::byte reserved168[8];
  Le<uint64_t> channelSquareSum[kChannels];
  std::byte reserved216[8];
  Le<uint32_t> pixelCount[kChannels];
  std::byte reserved244[4];
};
static_assert(sizeof(sAFWindowStats) == 248 && offsetof(sAFWindowStats, reserved80) == 80 &&
              offsetof(sAFWindowStats, word) == 0x60 &&
              offsetof(sAFWindowStats, channelSum) == 0x80 &&
              offsetof(sAFWindowStats, channelSquareSum) == 0xB0 &&
              offsetof(sAFWindowStats, pixelCount) == 0xE0);

/// One cell of the integral image: running sums of the ten filter outputs.
struct sAFIntegralCell {
  Le<uint64_t> filterSum[sAFWindowStats::kFilters];
  std::byte reserved80[64];
};
static_assert(sizeof(sAFIntegralCell) == 144);

/// A pair of tile columns (tile 0, tile 1) then a pair of tile rows, cells counted from 1.
struct sAFTileDescriptor {
  Le<uint32_t> column[2];
  Le<uint32_t> row[2];
};

/// The focus tile part of the statistics header, from byte 540.
struct sAFTileSection {
  static constexpr size_t kObjects = 4;
  static constexpr size_t kHeaderOffset = 540;

  Le<uint32_t> objectEnable[kObjects];  ///< 1: the object is scored.
  Le<int32_t> gridFirstColumn;
  Le<int32_t> gridFirstRow;
  Le<int32_t> gridLastColumn;
  Le<int32_t> gridLastRow;
  Le<int32_t> cellWidth;
  Le<int32_t> cellHeight;
  std::byte reserved580[168];
  Le<uint32_t> tileCount[kObjects];
  /// Object 0's tiles: the four corner cells, then the size (width as the column, height as the
  /// row, in cells).
  sAFTileDescriptor corner[4];
  sAFTileDescriptor size;
};
static_assert(sizeof(sAFTileSection) == 304 && offsetof(sAFTileSection, gridFirstColumn) == 16 &&
              offsetof(sAFTileSection, cellWidth) == 32 &&
              offsetof(sAFTileSection, tileCount) == 208 &&
              offsetof(sAFTileSection, corner) == 224);
static_assert(offsetof(_FE_3A_Stats_Q8, overlayRegion) == sAFTileSection::kHeaderOffset &&
              offsetof(_FE_3A_Stats_Q8, afTileSetWidth) == sAFTileSection::kHeaderOffset + 32 &&
              offsetof(_FE_3A_Stats_Q8, afTileSetCount) == sAFTileSection::kHeaderOffset + 208);

inline const sAFTileSection& AFTileSection(const _FE_3A_Stats_Q8& stats) {
  return *reinterpret_cast<const sAFTileSection*>(reinterpret_cast<const std::byte*>(&stats) +
                                                  sAFTileSection::kHeaderOffset);
}

/// A focus window's size word: the width in the high half, the height in the low half.
constexpr uint32_t WindowWidth(uint32_t size) { return size >> 16; }
constexpr uint32_t WindowHeight(uint32_t size) { return size & 0xFFFF; }

}  // namespace q6isp
