// Where the older path's section lies, and the fold of its tile histograms.
#include "q6isp/filters/Algorithm/3A/Q8/ltm_sections.h"

#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "hal/memory.h"
#include "vrn/os/os.h"

namespace ltm_sections {

namespace {

constexpr uint16_t kFoldedFrom = 64;

size_t TileCount(const sStatsSection& section) {
  const uint32_t columns = base::DivideOrZero(section.sizeWord >> 16, uint32_t{section.tileWidth});
  const uint32_t rows = base::DivideOrZero(section.sizeWord & 0xFFFF, uint32_t{section.tileHeight});
  return size_t{columns} * rows;
}

/// The section at `offset` of `bytes` and the tile histograms after it, if all of them fit.
Located SectionAt(std::span<std::byte> bytes, size_t offset) {
  if (!base::Fits(offset, sizeof(sStatsSection), bytes.size())) return {};
  auto* section = reinterpret_cast<sStatsSection*>(bytes.data() + offset);
  const size_t binsAt = offset + sizeof(sStatsSection);
  const uint64_t binBytes = uint64_t{TileCount(*section)} * section->binCount * sizeof(uint16_t);
  if (!base::Fits(binsAt, binBytes, bytes.size())) return {};
  Located located;
  located.section = section;
  located.bins = {reinterpret_cast<uint16_t*>(bytes.data() + binsAt), binBytes / sizeof(uint16_t)};
  return located;
}

}  // namespace

Located Locate(std::span<std::byte> statistics, std::span<std::byte> optional) {
  const void* regions[2] = {};
  if (statistics.size() >= sizeof(sStatsRecord)) {
    const auto* record = reinterpret_cast<const sStatsRecord*>(statistics.data());
    for (size_t i = 0; i < 2; ++i) {
      const sStatsRegion& region = record->region[i];
      regions[i] = region.pointer != nullptr
                       ? region.pointer
                       : static_cast<const void*>(statistics.data() + region.offset);
    }
  }
  uint32_t offset = 0;
  if (optional.size() >= sizeof offset) std::memcpy(&offset, optional.data(), sizeof offset);
  Located located = offset != 0 ? SectionAt(optional, offset) : Located{};
  if (located.section == nullptr) {
    for (size_t i = 0; i < 2 && statistics.size() >= sizeof(sStatsRecord); ++i) {
      const auto* record = reinterpret_cast<const sStatsRecord*>(statistics.data());
      if (regions[i] != nullptr && record->region[i].size != 0) {
        InvalidateDataCacheRange(hal::AddressOf(regions[i]), record->region[i].size);
      }
    }
    located = SectionAt(statistics, offsetof(sStatsRecord, section));
    // Buffer 0's tiles follow its whole record, not the section alone.
    if (located.section != nullptr) {
      const uint64_t binBytes = located.bins.size_bytes();
      if (!base::Fits(sizeof(sStatsRecord), binBytes, statistics.size())) return {};
      located.bins = {reinterpret_cast<uint16_t*>(statistics.data() + sizeof(sStatsRecord)),
                      located.bins.size()};
    }
  }
  located.region[0] = regions[0];
  located.region[1] = regions[1];
  return located;
}

void FoldTileHistograms(const sStatsSection& section, std::span<uint16_t> bins) {
  if (section.binCount != kFoldedFrom) return;
  const size_t tiles = bins.size() / kFoldedFrom;
  for (size_t tile = 0; tile < tiles; ++tile) {
    uint16_t* histogram = bins.data() + tile * kFoldedFrom;
    for (size_t j = 0; j < kFoldedFrom / 2; ++j) {
      histogram[j] = static_cast<uint16_t>(histogram[2 * j] + histogram[2 * j + 1]);
    }
  }
}

}  // namespace ltm_sections
