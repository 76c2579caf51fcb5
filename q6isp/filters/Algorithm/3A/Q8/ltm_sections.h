// The records of the older local tone-mapping statistics path (input 0). Buffer 0 holds a
// statistics record: a section and two data regions, each an absolute pointer or, when that is
// null, an offset from the record. Buffer 2, when present, may carry a section of its own at the
// offset its first word gives (0: none). A section is followed in its buffer by its tile
// histograms of 16-bit bins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ltm_sections {

struct sStatsRegion {
  const void* pointer;  ///< Null: `offset` from the record.
  uint32_t offset;
  uint32_t size;
};
static_assert(sizeof(sStatsRegion) == 16);

struct sStatsSection {
  uint32_t sizeWord;  ///< Covered width in the high half, height in the low half.
  uint16_t tileWidth;
  uint16_t tileHeight;
  uint16_t binCount;  ///< 64 bins are folded to 32.
  uint16_t reserved;
  uint32_t format;
};
static_assert(sizeof(sStatsSection) == 16);

struct sStatsRecord {
  sStatsSection section;
  sStatsRegion region[2];
};
static_assert(sizeof(sStatsRecord) == 48);

/// The section of a frame, its tile histograms and the two regions of buffer 0.
struct Located {
  sStatsSection* section = nullptr;
  std::span<uint16_t> bins;
  const void* region[2] = {};
};

/// Buffer 2's section when it has one, else buffer 0's record, whose regions are made visible to
/// the processor first. Nothing when neither holds a whole section and its tiles.
Located Locate(std::span<std::byte> statistics, std::span<std::byte> optional);

/// Each tile's 64 bins to 32 in place: bin j = bin 2j + bin 2j + 1.
void FoldTileHistograms(const sStatsSection& section, std::span<uint16_t> bins);

}  // namespace ltm_sections
