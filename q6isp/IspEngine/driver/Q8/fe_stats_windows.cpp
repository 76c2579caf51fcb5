// The statistics block's windows and regions, its enables and selections, the histograms, pixel
// filters, tiles, row sums and thumbnails. Indices are the caller's and go unchecked.
#include <algorithm>

#include "q6isp/IspEngine/driver/Q8/CISPFEStatsDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/fe_stats_registers.h"

using namespace fe_reg;

namespace {

constexpr uint32_t kTilePixelFilter = 0x4474;
constexpr uint32_t kHistStart = 0x4758, kHist0BStart = 0x47B4;
constexpr uint32_t kHistOffset = 0x4710, kHistScale = 0x471C;
constexpr uint32_t kHist0BOffset = 0x476C, kHist0BScale = 0x4778;
constexpr uint32_t kColorHistStart = 0x4188, kColorHistThreshold = 0x4190,
                   kColorHistZoomPan = 0x4214, kColorHistDBOffset = 0x4224,
                   kColorHistDBGain = 0x4230;
constexpr uint32_t kPixelFilterControl = 0x427C, kPixelFilterWindowA = 0x429C,
                   kPixelFilterWindowB = 0x42BC, kPixelFilterLow = 0x42DC,
                   kPixelFilterHigh = 0x42FC, kPixelFilterG = 0x431C, kPixelFilterH = 0x433C,
                   kPixelFilterLuma = 0x435C;
constexpr uint32_t kThumbnailControl = 0x66B0, kThumbnailStart = 0x66C8, kThumbnailCell = 0x66D0,
                   kThumbnailStep = 0x66D4, kThumbnailNorm = 0x66D8;
constexpr uint32_t kLocalHistControl = 0x66DC, kLocalHistStart = 0x66E0, kLocalHistBlock = 0x66E8;
constexpr uint32_t kFrontRegionStart = 0xA3C;

constexpr base::Field kColour{.shift = 8, .width = 3};
constexpr base::Field kGen{.shift = 16, .width = 2}, kInput{.shift = 8, .width = 3};
constexpr base::Field kValue17{.shift = 0, .width = 17};
constexpr uint32_t kColourHistColour = 4;

/// Four 4-bit pixel-filter selections, a in bits 12-15 down to d in bits 0-3.
uint32_t WithFilters(uint32_t word, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return (word & 0xFFFF'0000) | (a & 15u) << 12 | (b & 15u) << 8 | (c & 15u) << 4 | (d & 15u);
}

}  // namespace

void StatsRegisters::CornersSet(uint32_t start, uint32_t end, uint16_t x0, uint16_t y0, uint16_t x1,
                                uint16_t y1) {
  Write(start, kY13.with(kX13.with(Read(start), x0), y0));
  Write(end, kY13.with(kX13.with(Read(end), x1), y1));
}

void StatsRegisters::AlignedCornersSet(uint32_t start, uint32_t end, uint16_t x0, uint16_t y0,
                                       uint16_t x1, uint16_t y1) {
  constexpr uint32_t kMultipleOf4 = 0x1FFC;
  CornersSet(start, end, x0 & kMultipleOf4, y0 & kMultipleOf4, x1 & kMultipleOf4,
             y1 & kMultipleOf4);
}

void StatsRegisters::CornersGet(uint32_t start, uint32_t end, sBTRect* r) const {
  const uint32_t first = Read(start), last = Read(end);
  r->x = static_cast<int32_t>(kX13.in(first));
  r->y = static_cast<int32_t>(kY13.in(first));
  r->width = static_cast<uint32_t>(kX13.in(last)-kX13.in(first));
  r->height = static_cast<uint32_t>(kY13.in(last)-kY13.in(first));
}

// AE/AWB windows.
void CISPFEStatsDrvQ8::AWBAECongfig(uint32_t i, bool on) {
  Registers().SetBit(kAWBAEControl + 4 * i, kWindowEnable, on);
}
bool CISPFEStatsDrvQ8::IsAWBAEWindowEnable(uint32_t i) {
  return Registers().Bit(kAWBAEControl + 4 * i, kWindowEnable);
}
void CISPFEStatsDrvQ8::AWBAEWindowCongfig(uint32_t i, uint16_t x0, uint16_t y0, uint16_t x1,
                                          uint16_t y1) {
  Registers().AlignedCornersSet(kAWBAEStart + 4 * i, kAWBAEEnd + 4 * i, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::AWBAEPixelFilterSel(uint32_t i, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  StatsRegisters regs = Registers();
  const uint32_t offset = kAWBAEControl + 4 * i;
  regs.Write(offset, WithFilters(regs.Read(offset), a, b, c, d));
}
void CISPFEStatsDrvQ8::AWBAEWindowGet(uint32_t i, sBTRect* r) {
  Registers().CornersGet(kAWBAEStart + 4 * i, kAWBAEEnd + 4 * i, r);
}

// AF windows' rectangles; their control words are the focus engine's.
void CISPFEStatsDrvQ8::AFWindowCongfig(uint32_t i, uint16_t x0, uint16_t y0, uint16_t x1,
                                       uint16_t y1) {
  Registers().CornersSet(kAFStart + 4 * i, kAFEnd + 4 * i, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::AFWindowGet(uint32_t i, sBTRect* r) {
  Registers().CornersGet(kAFStart + 4 * i, kAFEnd + 4 * i, r);
}

// Regions.
void CISPFEStatsDrvQ8::TileRegisonSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().AlignedCornersSet(kTileStart, kTileEnd, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::LumaRowSumRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().AlignedCornersSet(kRowSumStart, kRowSumEnd, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::HistogramRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().AlignedCornersSet(kHistStart, kHistStart + 4, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::Histogram0BRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().AlignedCornersSet(kHist0BStart, kHist0BStart + 4, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::ColorHistogramRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().AlignedCornersSet(kColorHistStart, kColorHistStart + 4, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::ThumbnailRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().CornersSet(kThumbnailStart, kThumbnailStart + 4, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::LocalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().CornersSet(kLocalHistStart, kLocalHistStart + 4, x0, y0, x1, y1);
}

void CISPFEStatsDrvQ8::RegionGet(eCFEStatComponent c, sBTRect* r) {
  struct Corners {
    eCFEStatComponent component;
    uint32_t start;
  };
  static constexpr Corners kCorners[] = {
      {3, kColorHistStart},   {4, kRowSumStart},    {5, kHistStart},       {7, kTileStart},
      {8, kFrontRegionStart}, {9, kThumbnailStart}, {10, kLocalHistStart}, {14, kHist0BStart},
  };
  switch (c) {
    case 1:
      blc_->RegionGet(r);
      return;
    case 2:  // the AF-IBLC region is the one that stands
      iblc_->RegionGet(r);
      afiblc_->RegionGet(r);
      return;
    default:
      break;
  }
  for (const Corners& row : kCorners) {
    if (row.component == c) {
      Registers().CornersGet(row.start, row.start + 4, r);
      return;
    }
  }
}

// Enables and selections.
void CISPFEStatsDrvQ8::LumaRowSumEnable(bool on) { Registers().SetBit(kRowSumControl, 0, on); }
void CISPFEStatsDrvQ8::LumaColSumEnable(bool on) { Registers().SetBit(kRowSumControl, 1, on); }
void CISPFEStatsDrvQ8::ColorHistogramEnable(bool on) {
  Registers().SetBit(kColorHistControl, 0, on);
}
void CISPFEStatsDrvQ8::ColorHistogramConfig(eFEStatsColor c) {
  Registers().SetBit(kColorHistControl, 8, c == kColourHistColour);
}
void CISPFEStatsDrvQ8::HistogramEnable(bool on) { Registers().SetBit(kHistControl, 0, on); }
void CISPFEStatsDrvQ8::HistogramConfig(eFEStatsColor c) {
  Registers().SetField(kHistControl, kColour, c);
}
/// Also marks the word.
void CISPFEStatsDrvQ8::HistogramConfigGet(eFEStatsColor* c) {
  StatsRegisters regs = Registers();
  *c = static_cast<eFEStatsColor>(kColour.in(regs.Read(kHistControl)));
  regs.Touch(kHistControl);
}
void CISPFEStatsDrvQ8::Histogram0BConfig(eFEStatsColor c) {
  Registers().SetField(kHist0BControl, kColour, c);
}
void CISPFEStatsDrvQ8::Histogram0BConfigGet(eFEStatsColor* c) {
  StatsRegisters regs = Registers();
  *c = static_cast<eFEStatsColor>(kColour.in(regs.Read(kHist0BControl)));
  regs.Touch(kHist0BControl);
}

void CISPFEStatsDrvQ8::HistogramScaleOffsetSet(uint32_t i, uint32_t scale, uint16_t offset) {
  StatsRegisters regs = Registers();
  regs.Write(kHistScale + 4 * i, scale);
  regs.Write(kHistOffset + 4 * i, offset);
}
void CISPFEStatsDrvQ8::HistogramScaleOffsetGet(uint32_t i, uint32_t* scale, uint16_t* offset) {
  StatsRegisters regs = Registers();
  *scale = static_cast<uint32_t>(kValue17.in(regs.Read(kHistScale + 4 * i)));
  *offset = static_cast<uint16_t>(regs.Read(kHistOffset + 4 * i));
}
void CISPFEStatsDrvQ8::Histogram0BScaleOffsetSet(uint32_t i, uint32_t scale, uint16_t offset) {
  StatsRegisters regs = Registers();
  regs.Write(kHist0BScale + 4 * i, scale);
  regs.Write(kHist0BOffset + 4 * i, offset);
}
void CISPFEStatsDrvQ8::Histogram0BScaleOffsetGet(uint32_t i, uint32_t* scale, uint16_t* offset) {
  StatsRegisters regs = Registers();
  *scale = static_cast<uint32_t>(kValue17.in(regs.Read(kHist0BScale + 4 * i)));
  *offset = static_cast<uint16_t>(regs.Read(kHist0BOffset + 4 * i));
}

void CISPFEStatsDrvQ8::ColorHistograLumaThresholdSet(int i, uint16_t t) {
  Registers().Write(kColorHistThreshold + 4 * static_cast<uint32_t>(i), t);
}
void CISPFEStatsDrvQ8::ColorHistograZoomPanControl(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  StatsRegisters regs = Registers();
  const uint16_t values[] = {a, b, c, d};
  for (unsigned k = 0; k < 4; ++k) regs.Write(kColorHistZoomPan + 4 * k, values[k]);
}
void CISPFEStatsDrvQ8::ColorHistogramDBOffsetSet(const int o[3]) {
  HalfWordsSet(kColorHistDBOffset, o, 3);
}
void CISPFEStatsDrvQ8::ColorHistogramDBGainSet(const int g[3]) {
  HalfWordsSet(kColorHistDBGain, g, 3);
}

// Tiles.
void CISPFEStatsDrvQ8::TileIntervalSet(uint16_t a, uint16_t b) {
  StatsRegisters regs = Registers();
  const uint32_t x = std::max<uint32_t>(b & 0xFFFCu, 8) & 0xFFC;
  regs.Write(kTileInterval, (regs.Read(kTileInterval) & 0xF000'F000) | x | (a & 0xFFCu) << 16);
}
void CISPFEStatsDrvQ8::TilePixelFilterSel(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  StatsRegisters regs = Registers();
  regs.Write(kTilePixelFilter, WithFilters(regs.Read(kTilePixelFilter), a, b, c, d));
}

// Pixel filters.
void CISPFEStatsDrvQ8::PixelFilterConfig(uint32_t i, eFEStatsColor c, eFEStatsPFCondSel s, bool b) {
  StatsRegisters regs = Registers();
  const uint32_t offset = kPixelFilterControl + 4 * i;
  uint32_t word = base::Bit{0}.with(regs.Read(offset), (s & 1) != 0);
  word = base::Bit{1}.with(word, b);
  regs.Write(offset, kColour.with(word, c));
}

void CISPFEStatsDrvQ8::PixelFilterWinConfig(uint32_t i, uint32_t a, uint32_t b, uint32_t c,
                                            uint32_t d, int e, int f, int g, int h) {
  StatsRegisters regs = Registers();
  regs.Write(kPixelFilterWindowA + 4 * i, (a & 0xFFFF) | b << 16);
  regs.Write(kPixelFilterWindowB + 4 * i, (c & 0xFFFF) | d << 16);
  regs.SetField(kPixelFilterLow + 4 * i, kValue17, static_cast<uint32_t>(e));
  regs.SetField(kPixelFilterHigh + 4 * i, kValue17, static_cast<uint32_t>(f));
  regs.Write(kPixelFilterG + 4 * i, static_cast<uint32_t>(g));
  regs.Write(kPixelFilterH + 4 * i, static_cast<uint32_t>(h));
}

void CISPFEStatsDrvQ8::PixelFilterLumaMinMaxConfig(uint32_t i, uint16_t min, uint16_t max) {
  Registers().Write(kPixelFilterLuma + 4 * i, min | static_cast<uint32_t>(max) << 16);
}

// Thumbnails and local histograms.
void CISPFEStatsDrvQ8::ThumbnailEnable(uint16_t n, bool on) {
  Registers().SetBit(kThumbnailControl + 4u * n, 0, on);
}
void CISPFEStatsDrvQ8::ThumbnailConfig(uint16_t n, eFEStatsThumbnailGenSel gen,
                                       eFEStatsThumbnailInputSel in) {
  StatsRegisters regs = Registers();
  const uint32_t offset = kThumbnailControl + 4u * n;
  regs.Write(offset, kInput.with(kGen.with(regs.Read(offset), gen), in));
}

// The norm is 2^34 over the cell area, kept to its low 32 bits.
void CISPFEStatsDrvQ8::ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) {
  const uint32_t ex = fx & 0xFFFEu, ey = fy & 0xFFFEu;
  const auto even = [](uint32_t x, uint32_t y) { return (x & 0x1FFE) | ((y << 16) & 0x1FFE'0000); };
  const uint64_t area = uint64_t{ex} * ey;
  StatsRegisters regs = Registers();
  regs.Write(kThumbnailStep, even(ex, ey));
  regs.Write(kThumbnailCell, even(ex / 2 + 1, ey / 2 + 1));
  regs.Write(kThumbnailNorm, area != 0 ? static_cast<uint32_t>((uint64_t{1} << 34) / area) : 0);
}

void CISPFEStatsDrvQ8::LocalHistogramEnable(bool on) {
  Registers().SetBit(kLocalHistControl, 0, on);
}
void CISPFEStatsDrvQ8::LocalHistogramConfig(eFEStatsLocalHistInputSel s) {
  Registers().SetField(kLocalHistControl, kInput, s);
}
void CISPFEStatsDrvQ8::LocalHistogramBlockSizeSet(uint16_t w, uint16_t h) {
  StatsRegisters regs = Registers();
  regs.Write(kLocalHistBlock, kY13.with(kX13.with(regs.Read(kLocalHistBlock), w), h));
}
