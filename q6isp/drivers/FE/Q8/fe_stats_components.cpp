// The statistics pipe's component statistics and the stages in front of them: histograms, the
// colour histogram, luma sums, tiles, defective-pixel counts, pixel filters, the colour matrices,
// thumbnails, local histograms and statistics, decimation, the tables behind index and data
// ports, and the outputs of statistics DMA block B. Histogram control words are copied into DMA
// block B, which writes them with the results.
#include "base/arithmetic.h"
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"
#include "q6isp/drivers/FE/Q8/fe_stats_corners.h"
#include "q6isp/drivers/FE/wire/statistics_pipe.h"

using namespace q6isp::wire::statistics_pipe;
using namespace fe_stats;

namespace {

constexpr base::Field kLow16{.shift = 0, .width = 16};
constexpr base::Field kNibble[4] = {{.shift = 12, .width = 4},
                                    {.shift = 8, .width = 4},
                                    {.shift = 4, .width = 4},
                                    {.shift = 0, .width = 4}};

uint32_t Low16(int value) { return static_cast<uint32_t>(value) & 0xFFFF; }

/// Writes the start index, then moves `count` entries through the data port, cut to its width.
void PortAccess(const hal::Window& block, uint32_t indexWord, base::Field index, uint32_t dataWord,
                base::Field data, uint32_t* values, uint32_t start, uint32_t count, bool write) {
  block.update32(W(indexWord), index, start & index.max());
  for (uint32_t i = 0; i < count; ++i) {
    if (write) {
      block.write32(W(dataWord), static_cast<uint32_t>(values[i] & data.max()));
    } else {
      values[i] = static_cast<uint32_t>(block.read32(W(dataWord)) & data.max());
    }
  }
}

void SelectNibbles(const hal::Window& block, uint32_t word, uint8_t a, uint8_t b, uint8_t c,
                   uint8_t d) {
  uint32_t value = block.read32(W(word));
  const uint8_t selections[4] = {a, b, c, d};
  for (unsigned i = 0; i < 4; ++i) value = kNibble[i].with(value, selections[i] & 15u);
  block.write32(W(word), value);
}

/// A histogram's control word, also copied into DMA block B.
void HistogramControl(const hal::Window& block, const hal::Window& dmaB, uint32_t word,
                      uint32_t copy, uint32_t value) {
  block.write32(W(word), value);
  dmaB.write32(W(copy), value);
}

/// Bits 0-11 of an interval word: a multiple of 4, at least 8.
uint32_t HorizontalInterval(uint16_t horizontal) {
  return (horizontal & 0xFFFC) < 8 ? 8 : horizontal & 0xFFC;
}

void WriteAddress(const hal::Window& dmaB, uint32_t word, uint64_t address) {
  dmaB.update32(W(word), kAddress, static_cast<uint32_t>(address) >> kAddress.shift);
}

}  // namespace

// Histograms.

namespace {

/// The words of histogram 0 and of histogram 0B, which work alike.
struct HistogramWords {
  uint32_t control;  ///< Bit 0 enable, bits 8-10 colour.
  uint32_t copy;     ///< The control word's copy in DMA block B.
  uint32_t scale;    ///< Three scales from here, then three offsets.
  uint32_t offset;
  uint32_t start;  ///< The region's start, then its end.
};
constexpr HistogramWords kHistogram0{kHist, kHistCopy, kHistScale, kHistOffset, kHistStart};
constexpr HistogramWords kHistogram0B{kHist0B, kHist0BCopy, kHist0BScale, kHist0BOffset,
                                      kHist0BStart};

template <typename Part, typename Value>
void ControlSet(const hal::Window& block, const hal::Window& dmaB, const HistogramWords& words,
                Part part, Value value) {
  HistogramControl(block, dmaB, words.control, words.copy,
                   part.with(block.read32(W(words.control)), value));
}

/// Bits 8-10, and the word written back unchanged.
eFEStatsColor ColorOf(const hal::Window& block, const HistogramWords& words) {
  const uint32_t control = block.read32(W(words.control));
  block.write32(W(words.control), control);
  return static_cast<eFEStatsColor>(kColor.in(control));
}

void ScaleOffsetSet(const hal::Window& block, const HistogramWords& words, uint32_t index,
                    uint32_t scale, uint32_t offset) {
  block.write32(W(words.scale + index), scale);
  block.write32(W(words.offset + index), offset);
}

/// The scale as 16 bits, the offset as 17.
void ScaleOffsetGet(const hal::Window& block, const HistogramWords& words, uint32_t index,
                    uint32_t* scale, uint32_t* offset) {
  *scale = block.read32(W(words.scale + index)) & 0xFFFF;
  *offset = block.read32(W(words.offset + index)) & 0x1FFFF;
}

}  // namespace

void CFEStatsDrvQ8::HistogramEnable(bool enable) {
  ControlSet(block, dmaB, kHistogram0, kEnable, enable);
}

void CFEStatsDrvQ8::HistogramConfig(eFEStatsColor color) {
  ControlSet(block, dmaB, kHistogram0, kColor, color & 7);
}

void CFEStatsDrvQ8::HistogramConfigGet(eFEStatsColor* color) {
  *color = ColorOf(block, kHistogram0);
}

void CFEStatsDrvQ8::HistogramScaleOffsetSet(uint32_t index, uint32_t scale, uint32_t offset) {
  ScaleOffsetSet(block, kHistogram0, index, scale, offset);
}

void CFEStatsDrvQ8::HistogramScaleOffsetGet(uint32_t index, uint32_t* scale, uint32_t* offset) {
  ScaleOffsetGet(block, kHistogram0, index, scale, offset);
}

void CFEStatsDrvQ8::HistogramRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kHistogram0.start, x0, y0, x1, y1, Corner::kMultipleOf4);
}

void CFEStatsDrvQ8::Histogram0BEnable(bool enable) {
  ControlSet(block, dmaB, kHistogram0B, kEnable, enable);
}

void CFEStatsDrvQ8::Histogram0BConfig(eFEStatsColor color) {
  ControlSet(block, dmaB, kHistogram0B, kColor, color & 7);
}

void CFEStatsDrvQ8::Histogram0BConfigGet(eFEStatsColor* color) {
  *color = ColorOf(block, kHistogram0B);
}

void CFEStatsDrvQ8::Histogram0BScaleOffsetSet(uint32_t index, uint32_t scale, uint32_t offset) {
  ScaleOffsetSet(block, kHistogram0B, index, scale, offset);
}

void CFEStatsDrvQ8::Histogram0BScaleOffsetGet(uint32_t index, uint32_t* scale, uint32_t* offset) {
  ScaleOffsetGet(block, kHistogram0B, index, scale, offset);
}

void CFEStatsDrvQ8::Histogram0BRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kHistogram0B.start, x0, y0, x1, y1, Corner::kMultipleOf4);
}

// Colour histogram.

void CFEStatsDrvQ8::ColorHistogramEnable(bool enable) {
  HistogramControl(block, dmaB, kColorHist, kColorHistCopy,
                   kEnable.with(block.read32(W(kColorHist)), enable));
}

void CFEStatsDrvQ8::ColorHistogramConfig(eFEStatsColor color) {
  HistogramControl(block, dmaB, kColorHist, kColorHistCopy,
                   kColorHistMode.with(block.read32(W(kColorHist)), color == 4));
}

void CFEStatsDrvQ8::ColorHistogramDBOffsetSet(const int offsets[3]) {
  for (unsigned i = 0; i < 3; ++i) block.write32(W(kColorHistOffsets + i), Low16(offsets[i]));
}

void CFEStatsDrvQ8::ColorHistogramDBGainSet(const int gains[3]) {
  for (unsigned i = 0; i < 3; ++i) block.write32(W(kColorHistGains + i), Low16(gains[i]));
}

void CFEStatsDrvQ8::ColorHistogramRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kColorHistStart, x0, y0, x1, y1, Corner::kMultipleOf4);
}

void CFEStatsDrvQ8::ColorHistograLumaThresholdSet(int index, uint16_t threshold) {
  block.write32(W(kColorHistLuma + static_cast<uint32_t>(index)), threshold);
}

void CFEStatsDrvQ8::ColorHistograZoomPanControl(uint16_t a, uint32_t b, uint16_t c, uint32_t d) {
  block.write32(W(kColorHistZoom), a);
  block.write32(W(kColorHistZoom + 1), b & 0x1FFFF);
  block.write32(W(kColorHistZoom + 2), c);
  block.write32(W(kColorHistZoom + 3), d & 0x1FFFF);
}

void CFEStatsDrvQ8::SetColorHistConfig(const sFEStatColorHistConfig* config) {
  for (int k = 0; k < 15; ++k) ColorHistograLumaThresholdSet(k, config->lumaThreshold[k]);
  for (uint32_t k = 0; k < 16; ++k) {
    block.write32(W(kColorHistBins + k), config->binSelect[k] & 15u);
  }
  ColorHistograZoomPanControl(config->range, config->scaleA, config->rangeB, config->scaleB);
}

void CFEStatsDrvQ8::GetColorHistConfig(sFEStatColorHistConfig* config) {
  for (uint32_t k = 0; k < 15; ++k) {
    config->lumaThreshold[k] = static_cast<uint16_t>(block.read32(W(kColorHistLuma + k)));
  }
  for (uint32_t k = 0; k < 16; ++k) {
    config->binSelect[k] = static_cast<uint8_t>(block.read32(W(kColorHistBins + k)) & 15);
  }
  config->range = static_cast<uint16_t>(block.read32(W(kColorHistZoom)));
  config->scaleA = block.read32(W(kColorHistZoom + 1)) & 0x1FFFF;
  config->rangeB = static_cast<uint16_t>(block.read32(W(kColorHistZoom + 2)));
  config->scaleB = block.read32(W(kColorHistZoom + 3)) & 0x1FFFF;
}

// Luma sums and tiles.

void CFEStatsDrvQ8::LumaRowSumEnable(bool enable) {
  block.update32(W(kLumaSum), kLumaRows, enable);
}

void CFEStatsDrvQ8::LumaColSumEnable(bool enable) {
  block.update32(W(kLumaSum), kLumaColumns, enable);
}

void CFEStatsDrvQ8::LumaRowSumRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kLumaStart, x0, y0, x1, y1, Corner::kMultipleOf4);
}

void CFEStatsDrvQ8::TileRegisonSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kTileStart, x0, y0, x1, y1, Corner::kMultipleOf4);
}

void CFEStatsDrvQ8::TileIntervalSet(uint16_t vertical, uint16_t horizontal) {
  uint32_t value = block.read32(W(kTileInterval));
  value = kIntervalV.with(value, vertical & 0xFFCu);
  block.write32(W(kTileInterval), kIntervalH.with(value, HorizontalInterval(horizontal)));
}

void CFEStatsDrvQ8::AFTileIntervalSet(uint16_t vertical, uint16_t horizontal) {
  uint32_t value = block.read32(W(kAfTileInterval));
  value = kIntervalV.with(value, vertical & 0xFFCu);
  block.write32(W(kAfTileInterval), kIntervalH.with(value, HorizontalInterval(horizontal)));
}

void CFEStatsDrvQ8::TilePixelFilterSel(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  SelectNibbles(block, kTileFilter, a, b, c, d);
}

void CFEStatsDrvQ8::AWBAEPixelFilterSel(uint32_t window, uint8_t a, uint8_t b, uint8_t c,
                                        uint8_t d) {
  SelectNibbles(block, kAwbaeControl + window, a, b, c, d);
}

// Defective pixels and pixel filters.

void CFEStatsDrvQ8::DPREnable(bool enable) { block.update32(W(kDprBypass), kBypass, !enable); }

uint32_t CFEStatsDrvQ8::DefectivePixelsGet(eFEStatsChannel channel) {
  return block.read32(W(kDefectivePixels + channel));
}

void CFEStatsDrvQ8::PixelFilterConfig(uint32_t index, eFEStatsColor color,
                                      eFEStatsPFCondSel condition, bool flag) {
  uint32_t value = block.read32(W(kPfControl + index));
  value = kPfCondition.with(value, (condition & 1) != 0);
  value = kPfFlag.with(value, flag);
  block.write32(W(kPfControl + index), kColor.with(value, color & 7));
}

void CFEStatsDrvQ8::PixelFilterWinConfig(uint32_t index, uint32_t a, uint32_t b, uint32_t c,
                                         uint32_t d, int e, int f, int g, int h) {
  const auto replace = [&](uint32_t word, uint32_t value) {
    (void)block.read32(W(word + index));
    block.write32(W(word + index), value);
  };
  replace(kPfAB, (a & 0xFFFF) | b << 16);
  replace(kPfCD, (c & 0xFFFF) | d << 16);
  block.update32(W(kPfE + index), kLow17, static_cast<uint32_t>(e) & 0x1FFFF);
  block.update32(W(kPfF + index), kLow17, static_cast<uint32_t>(f) & 0x1FFFF);
  replace(kPfLow, static_cast<uint32_t>(g));
  replace(kPfHigh, static_cast<uint32_t>(h));
}

void CFEStatsDrvQ8::PixelFilterLumaMinMaxConfig(uint32_t index, uint16_t minimum,
                                                uint16_t maximum) {
  (void)block.read32(W(kPfLuma + index));
  block.write32(W(kPfLuma + index), minimum | uint32_t{maximum} << 16);
}

// Tables.

void CFEStatsDrvQ8::ColorHistMemAccess(uint32_t* data, uint32_t start, uint32_t count, bool write) {
  PortAccess(block, kColorHistIndex, kColorHistIndexField, kColorHistData, kColorHistDataField,
             data, start, count, write);
}

void CFEStatsDrvQ8::ComponentHistMemAccess(uint32_t* data, uint32_t start, uint32_t count,
                                           bool write) {
  PortAccess(block, kCompHistIndex, kCompHistIndexField, kCompHistData, kCompHistDataField, data,
             start, count, write);
}

void CFEStatsDrvQ8::SLinMemAccess(eFEStatsChannel, uint32_t* data, uint32_t start, uint32_t count,
                                  bool write) {
  PortAccess(block, kSlinIndex, kSlinIndexField, kSlinData, kSlinDataField, data, start, count,
             write);
}

void CFEStatsDrvQ8::AFLutMemAccess(uint32_t* data, uint32_t start, uint32_t count, bool write) {
  PortAccess(block, kAfLutIndex, kAfLutIndexField, kAfLutData, kAfLutDataField, data, start, count,
             write);
}

void CFEStatsDrvQ8::SlinEnable(bool enable) { block.update32(W(kSlinBypass), kBypass, !enable); }

void CFEStatsDrvQ8::AFLutEnable(bool enable) { block.update32(W(kAfLutBypass), kBypass, !enable); }

// Colour matrices.

void CFEStatsDrvQ8::CCMCoefficientsSet(const short coefficients[9]) {
  for (uint32_t i = 0; i < 9; ++i) block.update32(W(kCcm + i), kLow16, Low16(coefficients[i]));
}

void CFEStatsDrvQ8::CCMCoefficientsGet(short coefficients[9]) {
  for (uint32_t i = 0; i < 9; ++i) {
    coefficients[i] = static_cast<short>(block.read32(W(kCcm + i)) & 0xFFFF);
  }
}

void CFEStatsDrvQ8::CCMOffsetSet(const int first[3], const int second[3]) {
  for (uint32_t i = 0; i < 3; ++i) {
    block.write32(W(kCcmOffset + i), Low16(first[i]));
    block.write32(W(kCcmOffset2 + i), Low16(second[i]));
  }
}

void CFEStatsDrvQ8::CCMOffsetGet(int first[3], int second[3]) {
  for (uint32_t i = 0; i < 3; ++i) {
    first[i] = static_cast<int>(block.read32(W(kCcmOffset + i)) & 0xFFFF);
    second[i] = static_cast<int>(block.read32(W(kCcmOffset2 + i)) & 0xFFFF);
  }
}

void CFEStatsDrvQ8::AWBAEStatsDBOffsetSet(const int offsets[6][3]) {
  for (uint32_t k = 0; k < 18; ++k) {
    block.write32(W(kAwbaeOffsets + k), Low16(offsets[k / 3][k % 3]));
  }
}

void CFEStatsDrvQ8::AWBAEStatsDBOffsetGet(int offsets[6][3]) {
  for (uint32_t k = 0; k < 18; ++k) {
    offsets[k / 3][k % 3] = static_cast<int>(block.read32(W(kAwbaeOffsets + k)) & 0xFFFF);
  }
}

void CFEStatsDrvQ8::AWBAEStatsDBGainSet(const int gains[6][3]) {
  for (uint32_t k = 0; k < 18; ++k) block.write32(W(kAwbaeGains + k), Low16(gains[k / 3][k % 3]));
}

void CFEStatsDrvQ8::AWBAEStatsDBGainGet(int gains[6][3]) {
  for (uint32_t k = 0; k < 18; ++k) {
    gains[k / 3][k % 3] = static_cast<int>(block.read32(W(kAwbaeGains + k)) & 0xFFFF);
  }
}

void CFEStatsDrvQ8::CSCSet(const sFEStatCSCConfig* config) {
  uint32_t control = kEnable.with(block.read32(W(kCscControl)), false);
  block.write32(W(kCscControl), kCscFlag.with(control, config->flag != 0));
  short ccm[9];
  for (unsigned i = 0; i < 9; ++i) ccm[i] = config->ccm[i];
  CCMCoefficientsSet(ccm);
  for (uint32_t i = 0; i < 9; ++i) block.write32(W(kCsc + i), Low16(config->csc[i]));
  for (uint32_t i = 0; i < 3; ++i) {
    block.write32(W(kCscOffset + i),
                  (static_cast<uint32_t>(int16_t{config->offset[i]}) + kCscOffsetBias) & 0xFFFF);
  }
  for (uint32_t i = 0; i < 6; ++i) block.write32(W(kCscValues + i), config->value[i]);
  block.write32(W(kCscPair), config->pair[0] | uint32_t{config->pair[1]} << 16);
}

void CFEStatsDrvQ8::CSCGet(sFEStatCSCConfig* config) {
  short ccm[9];
  CCMCoefficientsGet(ccm);
  for (unsigned i = 0; i < 9; ++i) config->ccm[i] = ccm[i];
  for (uint32_t i = 0; i < 9; ++i) {
    config->csc[i] = static_cast<int16_t>(block.read32(W(kCsc + i)) & 0xFFFF);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    config->offset[i] = static_cast<int16_t>(block.read32(W(kCscOffset + i)) & 0xFFFF);
  }
  for (uint32_t i = 0; i < 6; ++i) {
    config->value[i] = static_cast<uint16_t>(block.read32(W(kCscValues + i)));
  }
  const uint32_t pair = block.read32(W(kCscPair));
  config->pair[0] = static_cast<uint16_t>(pair);
  config->pair[1] = static_cast<uint16_t>(pair >> 16);
  config->flag = kCscFlag.in(block.read32(W(kCscControl))) ? 1 : 0;
}

void CFEStatsDrvQ8::csc2CoefficientsSet(const short coefficients[9]) {
  for (uint32_t i = 0; i < 9; ++i) block.write32(W(kCsc2 + i), Low16(coefficients[i]));
}

void CFEStatsDrvQ8::csc2CoefficientsGet(short coefficients[9]) {
  for (uint32_t i = 0; i < 9; ++i) {
    coefficients[i] = static_cast<short>(block.read32(W(kCsc2 + i)) & 0xFFFF);
  }
}

void CFEStatsDrvQ8::CSC2OffsetSet(const int first[3], const int second[3]) {
  for (uint32_t i = 0; i < 3; ++i) {
    block.write32(W(kCsc2Offset + i), Low16(first[i]));
    block.write32(W(kCsc2Offset + 3 + i), Low16(second[i]));
  }
}

void CFEStatsDrvQ8::CSC2OffsetGet(int first[3], int second[3]) {
  for (uint32_t i = 0; i < 3; ++i) {
    first[i] = static_cast<int>(block.read32(W(kCsc2Offset + i)) & 0xFFFF);
    second[i] = static_cast<int>(block.read32(W(kCsc2Offset + 3 + i)) & 0xFFFF);
  }
}

/// Of the nine values, 3-8 have words (4185-4190); 0-2 lie where the second offsets are, which
/// CSC2OffsetSet owns, and are not written.
void CFEStatsDrvQ8::CSC2Set(const sFEStatCSC2Config* config) {
  uint32_t control = kEnable.with(block.read32(W(kCsc2Control)), false);
  block.write32(W(kCsc2Control), kCscFlag.with(control, config->flag != 0));
  short coefficients[9];
  for (unsigned i = 0; i < 9; ++i) coefficients[i] = config->csc[i];
  csc2CoefficientsSet(coefficients);
  for (uint32_t i = kCsc2FirstValue; i < 9; ++i) {
    block.write32(W(kCsc2Values - kCsc2FirstValue + i), config->value[i]);
  }
  block.write32(W(kCsc2Pair), config->pair[0] | uint32_t{config->pair[1]} << 16);
}

void CFEStatsDrvQ8::CSC2Get(sFEStatCSC2Config* config) {
  short coefficients[9];
  csc2CoefficientsGet(coefficients);
  for (unsigned i = 0; i < 9; ++i) config->csc[i] = coefficients[i];
  for (uint32_t i = kCsc2FirstValue; i < 9; ++i) {
    config->value[i] = static_cast<uint16_t>(block.read32(W(kCsc2Values - kCsc2FirstValue + i)));
  }
  const uint32_t pair = block.read32(W(kCsc2Pair));
  config->pair[0] = static_cast<uint16_t>(pair);
  config->pair[1] = static_cast<uint16_t>(pair >> 16);
  config->flag = kCscFlag.in(block.read32(W(kCsc2Control))) ? 1 : 0;
}

void CFEStatsDrvQ8::SetCSCGamma(const uint16_t* table, uint16_t count) {
  block.update32(W(kGammaControl), kEnable, false);
  block.write32(W(kGammaIndex), 0);
  for (uint16_t i = 0; i < count; ++i) block.write32(W(kGammaData), table[i]);
}

void CFEStatsDrvQ8::BLCClipMaxSet(uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3) {
  const uint16_t maximum[4] = {c0, c1, c2, c3};
  for (uint32_t c = 0; c < 4; ++c) block.write32(W(kBlcClipMax + c), maximum[c]);
}

// Thumbnails, local histograms and local statistics.

void CFEStatsDrvQ8::ThumbnailRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kThumbStart, x0, y0, x1, y1, Corner::kExact);
}

void CFEStatsDrvQ8::ThumbnailEnable(uint16_t index, bool enable) {
  block.update32(W(kThumbnail + index), kEnable, enable);
}

void CFEStatsDrvQ8::ThumbnailConfig(uint16_t index, eFEStatsThumbnailGenSel generator,
                                    eFEStatsThumbnailInputSel input) {
  uint32_t value = block.read32(W(kThumbnail + index));
  value = kThumbInput.with(value, input & 7);
  block.write32(W(kThumbnail + index), kThumbGenerator.with(value, generator & 3));
}

/// The factors are even; the half-cell word rounds each half up, and the reciprocal of the cell
/// area is 2^34 / area, 0 for an empty cell.
void CFEStatsDrvQ8::ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) {
  const uint32_t ex = fx & 0xFFFEu;
  const uint32_t ey = fy & 0xFFFEu;
  block.write32(W(kThumbFactor), (fx & 0x1FFEu) | (ey << 16 & 0x1FFE'0000u));
  block.write32(W(kThumbHalf), ((ey << 15 | (fx >> 1 & 0x7FFFu)) + 0x1'0001u) & 0x1FFE'1FFEu);
  const uint64_t area = uint64_t{ex} * ey;
  block.write32(W(kThumbReciprocal),
                static_cast<uint32_t>(base::DivideOrZero(uint64_t{1} << 34, area)));
}

void CFEStatsDrvQ8::LocalHistRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kLocalHistStart, x0, y0, x1, y1, Corner::kExact);
}

void CFEStatsDrvQ8::LocalHistogramEnable(bool enable) {
  block.update32(W(kLocalHist), kEnable, enable);
}

void CFEStatsDrvQ8::LocalHistogramConfig(eFEStatsLocalHistInputSel input) {
  block.update32(W(kLocalHist), kColor, input & 7);
}

void CFEStatsDrvQ8::LocalHistogramBlockSizeSet(uint16_t width, uint16_t height) {
  CornerWrite(block, kLocalHistBlock, width, height, Corner::kExact);
}

void CFEStatsDrvQ8::LocalStatCCMSet(const int coefficients[9]) {
  for (uint32_t i = 0; i < 9; ++i) {
    block.update32(W(kLocalCcm + i), kLow17, static_cast<uint32_t>(coefficients[i]) & 0x1FFFF);
  }
}

void CFEStatsDrvQ8::LocalStatOffsetSet(const int offsets[6]) {
  for (uint32_t i = 0; i < 6; ++i) {
    block.update32(W(kLocalOffsets + i), kLow17, static_cast<uint32_t>(offsets[i]) & 0x1FFFF);
  }
}

void CFEStatsDrvQ8::LTMCoeffAvgYSet(short a, short b, short c) {
  const short coefficients[3] = {a, b, c};
  for (uint32_t i = 0; i < 3; ++i) {
    block.update32(W(kLtmAvgY + i), kLow16, Low16(coefficients[i]));
  }
}

// Decimation.

void CFEStatsDrvQ8::DecimationConfig(uint8_t horizontal, uint8_t vertical) {
  (void)block.read32(W(kDecimationStart));
  (void)block.read32(W(kDecimationEnd));
  uint32_t value = block.read32(W(kDecimation));
  value = kDecimationNone.with(value, horizontal == 0 && vertical == 0);
  value = kDecimationFirst.with(value, horizontal != 0);
  block.write32(W(kDecimation), kDecimationSecond.with(value, vertical != 0));
}

void CFEStatsDrvQ8::DecimationGet(uint8_t* horizontal, uint8_t* vertical) {
  const uint32_t value = block.read32(W(kDecimation));
  *horizontal = kDecimationFirst.in(value) ? 1 : 0;
  *vertical = kDecimationSecond.in(value) ? 1 : 0;
}

void CFEStatsDrvQ8::SDECRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kDecimationStart, x0, y0, x1, y1, Corner::kExact);
}

void CFEStatsDrvQ8::DecimationClipPreserveSet(bool preserve) {
  block.update32(W(kDecimation), kClipPreserve, preserve);
}

// Statistics DMA block B.

void CFEStatsDrvQ8::StatsDMATransfer(uint64_t bufferA, uint64_t bufferB, uint32_t sizeA,
                                     uint32_t sizeB, uint32_t a, uint32_t b) {
  WriteAddress(dmaB, kFirstAddress, bufferA);
  dmaB.write32(W(kFirstSize), sizeA / 4);
  WriteAddress(dmaB, kSecondAddress, bufferB);
  dmaB.write32(W(kSecondSize), sizeB / 4);
  uint32_t pair = dmaB.read32(W(kTransferPair));
  pair = kPairA.with(pair, a / 4 & kPairA.max());
  dmaB.write32(W(kTransferPair), kPairB.with(pair, b / 4 & kPairB.max()));
}

void CFEStatsDrvQ8::AFTileDMATransfer(uint64_t address, uint32_t bytes) {
  WriteAddress(dmaB, kAfTileAddress, address);
  dmaB.write32(W(kAfTileSize), bytes / 4);
}

void CFEStatsDrvQ8::ThumbnailDMATransfer(uint64_t address, uint32_t bytes) {
  dmaB.update32(W(kThumbOut), kEnable, address != 0);
  WriteAddress(dmaB, kThumbAddress, address);
  dmaB.write32(W(kThumbSize), bytes / 2);
}

void CFEStatsDrvQ8::LocalHistogramDMATransfer(uint64_t address, uint32_t bytes) {
  dmaB.update32(W(kLocalHistOut), kEnable, address != 0);
  WriteAddress(dmaB, kLocalHistAddress, address);
  dmaB.write32(W(kLocalHistSize), bytes / 2);
}

void CFEStatsDrvQ8::TileMiscStatDMAOutputEnable(bool enable) {
  dmaB.update32(W(kTileOut), kEnable, enable);
  dmaB.update32(W(kMiscOut), kEnable, enable);
}

void CFEStatsDrvQ8::AFTileDMAOutputEnable(bool enable) {
  dmaB.update32(W(kAfTileOut), kEnable, enable);
}
