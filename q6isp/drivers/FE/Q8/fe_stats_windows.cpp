// The statistics pipe's windows and what it reports of them: the AE/AWB and AF windows, their
// result registers copied into the engines' element records, the regions of the other
// statistics, and the statistics header that describes a frame's buffer. A size word of the
// header holds the height in bits 0-15 and the width in bits 16-31, and is 0 for a window that
// is off.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"
#include "q6isp/drivers/FE/Q8/fe_stats_corners.h"
#include "q6isp/drivers/FE/wire/statistics_pipe.h"

using namespace q6isp::wire::statistics_pipe;
using namespace fe_stats;

namespace {

/// Element records are read as arrays of u32 in the order of their fields.
void Put(void* record, unsigned index, uint32_t value) {
  std::memcpy(static_cast<std::byte*>(record) + 4 * index, &value, sizeof value);
}

/// Copies `count` result words from `first` into positions start, start + step, ...
void Gather(const hal::Window& block, void* record, uint32_t first, unsigned count, unsigned start,
            unsigned step) {
  for (unsigned i = 0; i < count; ++i) Put(record, start + step * i, block.read32(W(first + i)));
}

uint32_t SizeWord(const q6isp::wire::sBTRect& rect) {
  return (uint32_t{rect.height} & 0xFFFF) | uint32_t{rect.width} << 16;
}

uint16_t CountOf(uint32_t length, uint32_t interval) {
  return static_cast<uint16_t>(base::DivideOrZero(length + interval - 1, interval));
}

}  // namespace

void CFEStatsDrvQ8::AWBAEStatsGet(_AEAWB_Stat_Elem* out, uint32_t window) {
  for (unsigned group = 0; group < 6; ++group) {
    Gather(block, out, kAwbaeResults[group] + 4 * window, 4, 4 * group, 1);
  }
}

void CFEStatsDrvQ8::AFStatsGet(_AF_Stat_Elem_Q8* out, uint32_t w) {
  Gather(block, out, kAfSum0 + 4 * w, 4, 0, 2);
  Gather(block, out, kAfSum1 + 4 * w, 4, 1, 2);
  Gather(block, out, kAfSum2Lo + 8 * w, 4, 8, 2);
  Gather(block, out, kAfSum2Lo + 8 * w + 4, 2, 20, 2);
  Gather(block, out, kAfSum2Hi + 8 * w, 4, 9, 2);
  Gather(block, out, kAfSum2Hi + 8 * w + 4, 2, 21, 2);
  Put(out, 16, block.read32(W(kAfCount0 + w)));
  Put(out, 17, block.read32(W(kAfCount1 + w)));
  Put(out, 18, block.read32(W(kAfCount2 + w)));
  Put(out, 19, block.read32(W(kAfCount3 + w)));
  Gather(block, out, kAfPeak0 + 2 * w, 2, 24, 2);
  Gather(block, out, kAfPeak1 + 2 * w, 2, 28, 2);
  Gather(block, out, kAfBand0 + 8 * w, 6, 32, 2);
  Gather(block, out, kAfBand1 + 8 * w, 6, 33, 2);
  Gather(block, out, kAfBand2 + 8 * w, 6, 44, 2);
  Gather(block, out, kAfBand3 + 8 * w, 6, 45, 2);
  Gather(block, out, kAfBand4 + 8 * w, 6, 56, 1);
}

void CFEStatsDrvQ8::AFStatsGet_8Bit(_AF_Stat_Elem_8Bit_Q8* out, uint32_t w) {
  Gather(block, out, kAfSum0 + 4 * w, 4, 0, 1);
  Gather(block, out, kAfSum2Lo + 8 * w, 4, 4, 1);
  Gather(block, out, kAfSum2Lo + 8 * w + 4, 2, 10, 1);
  Put(out, 8, block.read32(W(kAfCount0 + w)));
  Put(out, 9, block.read32(W(kAfCount2 + w)));
  Gather(block, out, kAfPeak0 + 2 * w, 2, 12, 1);
  Gather(block, out, kAfPeak1 + 2 * w, 2, 14, 1);
  Gather(block, out, kAfBand0 + 8 * w, 6, 16, 1);
  Gather(block, out, kAfBand2 + 8 * w, 6, 22, 1);
  Gather(block, out, kAfBand4 + 8 * w, 6, 28, 1);
}

void CFEStatsDrvQ8::AWBAECongfig(uint32_t window, bool enable) {
  block.update32(W(kAwbaeControl + window), kWindowEnable, enable);
}

bool CFEStatsDrvQ8::IsAWBAEWindowEnable(uint32_t window) {
  return kWindowEnable.in(block.read32(W(kAwbaeControl + window)));
}

void CFEStatsDrvQ8::AWBAEWindowCongfig(uint32_t window, uint32_t x0, uint32_t y0, uint32_t x1,
                                       uint32_t y1) {
  CornerWrite(block, kAwbaeStart + window, x0, y0, Corner::kMultipleOf4);
  CornerWrite(block, kAwbaeEnd + window, x1, y1, Corner::kMultipleOf4);
}

void CFEStatsDrvQ8::AWBAEWindowGet(uint32_t window, sBTRect* rect) {
  *rect = RegionRead(block, kAwbaeStart + window, kAwbaeEnd + window);
}

void CFEStatsDrvQ8::AFCongfig(uint32_t window, bool enable) {
  uint32_t control = block.read32(W(kAfControl + window));
  control = kAfCountValid.with(kAfCountCamY.with(control, false), false);
  block.write32(W(kAfControl + window), kWindowEnable.with(control, enable));
}

bool CFEStatsDrvQ8::IsAFWindowEnable(uint32_t window) {
  return kWindowEnable.in(block.read32(W(kAfControl + window)));
}

void CFEStatsDrvQ8::AFWindowCongfig(uint32_t window, uint32_t x0, uint32_t y0, uint32_t x1,
                                    uint32_t y1) {
  CornerWrite(block, kAfStart + window, x0, y0, Corner::kExact);
  CornerWrite(block, kAfEnd + window, x1, y1, Corner::kExact);
}

void CFEStatsDrvQ8::AFWindowGet(uint32_t window, sBTRect* rect) {
  *rect = RegionRead(block, kAfStart + window, kAfEnd + window);
}

void CFEStatsDrvQ8::RegionGet(eCFEStatComponent component, sBTRect* rect) {
  switch (component) {
    case 1:
      blc->RegionGet(rect);
      return;
    case 2:
      afiblc->RegionGet(rect);
      return;
    case 3:
      *rect = RegionRead(block, kColorHistStart, kColorHistEnd);
      return;
    case 4:
      *rect = RegionRead(block, kLumaStart, kLumaEnd);
      return;
    case 5:
      *rect = RegionRead(block, kHistStart, kHistEnd);
      return;
    case 7:
      *rect = RegionRead(block, kTileStart, kTileEnd);
      return;
    case 8:
      lsc->RegionGet(rect);
      return;
    case 9:
      *rect = RegionRead(block, kThumbStart, kThumbEnd);
      return;
    case 10:
      *rect = RegionRead(block, kLocalHistStart, kLocalHistEnd);
      return;
    case 14:
      *rect = RegionRead(block, kHist0BStart, kHist0BEnd);
      return;
    default:
      return;
  }
}

void CFEStatsDrvQ8::FillAEAWBHeader(_FE_3A_Stats_Q8* header) {
  uint16_t flagged = 0;
  bool present = false;
  for (uint32_t k = 0; k < q6isp::kAEAWBWindows; ++k) {
    const uint32_t control = block.read32(W(kAwbaeControl + k));
    const bool enabled = kWindowEnable.in(control);
    uint32_t size = 0;
    if (enabled) {
      sBTRect rect{};
      AWBAEWindowGet(k, &rect);
      size = SizeWord(rect);
    }
    header->aeWindowSize[k] = size;
    header->awbWindowSize[k] = size;
    header->aeWindowEnable[k] = enabled ? 1 : 0;
    header->awbWindowEnable[k] = enabled ? 1 : 0;
    present = present || size != 0;
    if (kWindowFlag.in(control)) flagged = static_cast<uint16_t>(flagged | 1u << k);
  }
  header->aePresent = present ? 1 : 0;
  header->awbPresent = present ? 1 : 0;
  header->aeExtendedMask = flagged;
}

void CFEStatsDrvQ8::FillAFHeader(_FE_3A_Stats_Q8* header) {
  uint16_t sums = 0, secondSums = 0, counts = 0;
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    const uint32_t control = block.read32(W(kAfControl + i));
    const bool enabled = kWindowEnable.in(control);
    uint32_t size = 0, x = 0, y = 0;
    if (enabled) {
      sBTRect rect{};
      AFWindowGet(i, &rect);
      size = SizeWord(rect);
      x = static_cast<uint32_t>(int32_t{rect.x});
      y = static_cast<uint32_t>(int32_t{rect.y});
    }
    header->afWindowSize[i] = size;
    header->afWindowEnable[i] = enabled ? 1 : 0;
    header->afWindowX[i] = x;
    header->afWindowY[i] = y;
    if (size != 0) header->afPresent = 1;
    const auto bit = static_cast<uint16_t>(1u << i);
    if (kAfSum.in(control)) sums |= bit;
    if (kAfSum2.in(control)) secondSums |= bit;
    if (kAfCountValid.in(control) || kAfCountCamY.in(control)) counts |= bit;
  }
  header->afSumMask = sums;
  header->afSecondSumMask = secondSums;
  header->afCountMask = counts;
}

void CFEStatsDrvQ8::FillComponentHeader(_FE_3A_Stats_Q8* header) {
  const uint32_t luma = block.read32(W(kLumaSum));
  header->lumaRowSumEnable = kLumaRows.in(luma) ? 1 : 0;
  header->lumaColumnSumEnable = kLumaColumns.in(luma) ? 1 : 0;
  const sBTRect rows = RegionRead(block, kLumaStart, kLumaEnd);
  header->lumaRows = static_cast<uint16_t>(uint32_t{rows.height});
  header->lumaColumns = static_cast<uint16_t>(uint32_t{rows.width});
  header->colorHistEnable = kEnable.in(block.read32(W(kColorHist))) ? 1 : 0;
  header->hist0Enable = kEnable.in(block.read32(W(kHist))) ? 1 : 0;
  header->hist0BEnable = kEnable.in(block.read32(W(kHist0B))) ? 1 : 0;
  const sBTRect tiles = RegionRead(block, kTileStart, kTileEnd);
  header->tileRegionWidth = static_cast<uint16_t>(uint32_t{tiles.width});
  header->tileRegionHeight = static_cast<uint16_t>(uint32_t{tiles.height});
  const TileGrid grid = TileGridGet();
  header->numTilesX = grid.columns;
  header->numTilesY = grid.rows;
}

CFEStatsDrvQ8::TileGrid CFEStatsDrvQ8::TileGridGet() const {
  const sBTRect tiles = RegionRead(block, kTileStart, kTileEnd);
  const uint32_t interval = block.read32(W(kTileInterval));
  return {CountOf(tiles.width, static_cast<uint32_t>(kIntervalH.in(interval))),
          CountOf(tiles.height, static_cast<uint32_t>(kIntervalV.in(interval)))};
}

void CFEStatsDrvQ8::StatsHdrGet(_FE_3A_Stats_Q8* header) {
  header->aeExtendedMask = 0;
  header->afSumMask = 0;
  header->afSecondSumMask = 0;
  header->afCountMask = 0;
  header->aePresent = 0;
  header->afPresent = 0;
  header->awbPresent = 0;
  header->zero176 = 0;
  header->hist1Enable = 0;
  header->zero184 = 0;
  header->zero1100 = 0;
  FillAEAWBHeader(header);
  FillAFHeader(header);
  FillComponentHeader(header);
}

void CFEStatsDrvQ8::StatsAFHdrUpdate(_FE_3A_Stats_Q8* header) {
  header->afSumMask = 0;
  header->afSecondSumMask = 0;
  header->afCountMask = 0;
  FillAFHeader(header);
}
