/*
 * Builds one frame's statistics block in memory from one mean colour per window row.
 * StatisticsLayout first turns the setup into section offsets, and StatisticsWriter keeps both and
 * uses the same offsets for the header words and for the data. Write clips the rows and adds their
 * noise once, then derives each section from those same rows, so without noise the sections agree
 * with each other up to rounding. Bytes that nothing writes stay zero, among them the
 * window-record dump and the AF slots.
 */
#include "rig/devices/camera/scene/statistics_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "base/wire.h"

namespace rig::camera::scene {

namespace {

using base::Le;

/// Header words of the block, by their offsets in the consumers' view.
namespace header {
constexpr uint32_t kTotalSize = 0;
constexpr uint32_t kAEWindowSize = 4;  ///< u32 [8]: width << 16 | height.
constexpr uint32_t kAWBWindowSize = 36;
constexpr uint32_t kAEWindowEnable = 132;  ///< u8 [8].
constexpr uint32_t kAWBWindowEnable = 140;
constexpr uint32_t kAEPresent = 164;
constexpr uint32_t kAWBPresent = 166;
constexpr uint32_t kSectionAPresent = 168;  ///< i16; the row sums.
constexpr uint32_t kSectionASize = 170;     ///< u16, bytes.
constexpr uint32_t kChromaPresent = 172;
constexpr uint32_t kS1Present = 174;
constexpr uint32_t kRawPresent = 180;
constexpr uint32_t kWindowWidth = 188;
constexpr uint32_t kWindowHeight = 190;
constexpr uint32_t kTilesX = 192;
constexpr uint32_t kTilesY = 194;
constexpr uint32_t kCropScaleWidth = 200;
constexpr uint32_t kCropScaleHeight = 202;
constexpr uint32_t kMotionPointer = 284;  ///< u64, written by the statistics filter; 0 here.
constexpr uint32_t kMotionOffset = 292;
constexpr uint32_t kMotionStride = 296;
constexpr uint32_t kAreaOffset = 992;
constexpr uint32_t kTileOffset = 1008;
constexpr uint32_t kTileAreaSize = 1012;
constexpr uint32_t kAFTileOffset = 1072;
constexpr uint32_t kSectionCPresent = 1090;
constexpr uint32_t kSectionCSize = 1092;
constexpr uint32_t kS2Present = 1096;
}  // namespace header

// Rounds up to a multiple of 64 and leaves exact multiples alone: the 1,112-byte header gives
// 1,152, which is kAreaOffset.
constexpr uint32_t RoundUp64(uint32_t bytes) { return (bytes + 63) & ~uint32_t{63}; }

// Callers name T explicitly because it sets the width of the stored field, whatever type the
// argument has.
template <typename T>
void Put(std::vector<std::byte>& block, uint32_t offset, T value) {
  (void)base::Store(std::span(block), Le<T>(value), offset);
}

// Rounds to the nearest whole sum, with negative products held at 0, since a strong noise draw can
// turn a mean negative. A full default window at 255 sums to 426,147,840, which fits 32 bits.
uint32_t Sum(double pixels, double mean) {
  return static_cast<uint32_t>(std::lround(std::max(0.0, pixels * mean)));
}

/// PF0 = R, G, B and count; PF1 = R, luma, B and count; PF2 = PF0.
std::array<uint32_t, 16> Element(const Rgb& mean, double luma, double pixels) {
  const uint32_t count = static_cast<uint32_t>(pixels);
  const FilterSums raw{Sum(pixels, mean.r), Sum(pixels, mean.g), Sum(pixels, mean.b), count};
  const FilterSums lumaFilter{raw.r, Sum(pixels, luma), raw.b, count};
  return ElementWords({raw, lumaFilter, raw});
}

void PutWords(std::vector<std::byte>& block, uint32_t offset, std::span<const uint32_t> words) {
  for (size_t i = 0; i < words.size(); ++i) Put<uint32_t>(block, offset + 4 * i, words[i]);
}

}  // namespace

// Turns per-filter sums into per-group words: B of PF1 lands in word 8 + 1 = 9. Words 3, 7, 11 and
// 15 are left at their initial 0.
std::array<uint32_t, 16> ElementWords(const std::array<FilterSums, 3>& filters) {
  std::array<uint32_t, 16> words{};
  for (size_t f = 0; f < filters.size(); ++f) {
    words[0 + f] = filters[f].r;
    words[4 + f] = filters[f].g;
    words[8 + f] = filters[f].b;
    words[12 + f] = filters[f].count;
  }
  return words;
}

// Walks the sections in order with a running offset; a disabled section takes no room and moves
// the later ones forward, while the dump, the slots and the tiles are laid out in any case. The
// default setup gives chroma at 5,504, raw at 21,888, window slots at 30,720, tiles at 35,456,
// motion at 51,840 and a total of 57,984.
StatisticsLayout::StatisticsLayout(const StatisticsSetup& setup) {
  rowSumsSize = setup.rowSums ? setup.windowHeight * 4 : 0;
  uint32_t at = kAreaOffset + rowSumsSize;
  chroma = setup.chromaHistogram ? at : 0;
  if (setup.chromaHistogram) at += kChromaSize;
  raw = setup.rawHistograms ? at : 0;
  if (setup.rawHistograms) at += kRawSize;
  windowSlots = at + kDumpSize;
  at = RoundUp64(windowSlots + kWindowSlots * kWindowSlotSize + kAFSlots * kAFSlotSize);
  tiles = at;
  at = RoundUp64(tiles + setup.tilesX * setup.tilesY * kTileSize);
  motion = setup.motionRecords ? at : 0;
  if (setup.motionRecords) at += kMotionRows * kMotionColumns * kMotionStride * 2;
  total = RoundUp64(at);
}

// The layout is computed from the stored setup_, which works because setup_ is declared before
// layout_ in the class.
StatisticsWriter::StatisticsWriter(StatisticsSetup setup) : setup_(setup), layout_(setup_) {}

// Dividing by the weights' sum keeps the result on the pixel's own scale, so a grey of 100 has
// luma 100 whatever the weights add up to. That sum must not be 0.
double StatisticsWriter::Luma(const Rgb& pixel) const {
  const auto& w = setup_.chroma.lumaWeights;
  return (w[0] * pixel.r + w[1] * pixel.g + w[2] * pixel.b) / (w[0] + w[1] + w[2]);
}

std::optional<std::pair<uint32_t, uint32_t>> StatisticsWriter::ChromaBin(const Rgb& pixel) const {
  const double luma = std::min(Luma(pixel), 255.0);
  // A pixel without red, blue or luma has no bin, so a row clipped to black adds nothing to the
  // histogram.
  if (pixel.r <= 0 || pixel.b <= 0 || luma <= 0) return std::nullopt;
  const WhitePoint point = Scene::Bin(pixel, setup_.chroma);
  // The engine's bins are the histogram's less 16.
  const double x = std::floor(point.x + 16), y = std::floor(point.y + 16);
  // The range is checked on the doubles because a negative value must not be cast to unsigned. An
  // engine bin of -3.5 becomes column 12, while -16.5 floors to -1 and has none.
  if (x < 0 || y < 0 || x >= StatisticsLayout::kHistogramBins ||
      y >= StatisticsLayout::kHistogramBins) {
    return std::nullopt;
  }
  return std::pair{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
}

// Uses no state beyond the setup and layout, so frames can be written in any order and the same
// rows and frame number give the same block. The random draws are made in a fixed order, rows
// first and then tiles; changing that order changes the noise of a given seed.
std::vector<std::byte> StatisticsWriter::Write(std::span<const Rgb> input, uint32_t frame) const {
  const StatisticsSetup& s = setup_;
  const StatisticsLayout& l = layout_;
  std::vector<std::byte> block(l.total);

  // The rows as the engine sees them: clipped, and with the noise of this frame.
  std::vector<Rgb> rows(s.windowHeight);
  std::mt19937_64 random(s.noiseSeed * 0x9E37'79B9'7F4A'7C15 + frame);
  // The distribution needs a positive deviation, so 1.0 stands in when noise is off; nothing is
  // drawn from it then.
  std::normal_distribution<double> gauss(0.0, s.noise > 0 ? s.noise : 1.0);
  for (uint32_t r = 0; r < s.windowHeight; ++r) {
    // Window rows past the end of the input take a default Rgb, and input rows past the window are
    // ignored.
    Rgb row = r < input.size() ? input[r] : Rgb{};
    if (s.noise > 0) {
      // One factor for all three channels changes the row's brightness but keeps its colour
      // ratios, until a channel clips at 255.
      const double factor = 1.0 + gauss(random);
      row = {row.r * factor, row.g * factor, row.b * factor};
    }
    rows[r] = {std::clamp(row.r, 0.0, 255.0), std::clamp(row.g, 0.0, 255.0),
               std::clamp(row.b, 0.0, 255.0)};
  }

  // Header.
  Put<uint32_t>(block, header::kTotalSize, l.total);
  // 1536 x 1088 packs to 0x06000440. Only the first of the eight size and enable entries is
  // filled, so window 0 is the one enabled.
  const uint32_t windowWord = s.windowWidth << 16 | s.windowHeight;
  Put<uint32_t>(block, header::kAEWindowSize, windowWord);
  Put<uint32_t>(block, header::kAWBWindowSize, windowWord);
  Put<uint8_t>(block, header::kAEWindowEnable, 1);
  Put<uint8_t>(block, header::kAWBWindowEnable, 1);
  Put<uint8_t>(block, header::kAEPresent, 1);
  Put<uint8_t>(block, header::kAWBPresent, 1);
  Put<int16_t>(block, header::kSectionAPresent, s.rowSums ? 1 : 0);
  // The size field has 16 bits, which holds the row sums of up to 16,383 rows.
  Put<uint16_t>(block, header::kSectionASize, static_cast<uint16_t>(l.rowSumsSize));
  Put<int16_t>(block, header::kChromaPresent, s.chromaHistogram ? 1 : 0);
  Put<int16_t>(block, header::kS1Present, 0);
  Put<int16_t>(block, header::kRawPresent, s.rawHistograms ? 1 : 0);
  Put<uint16_t>(block, header::kWindowWidth, static_cast<uint16_t>(s.windowWidth));
  Put<uint16_t>(block, header::kWindowHeight, static_cast<uint16_t>(s.windowHeight));
  Put<uint16_t>(block, header::kTilesX, static_cast<uint16_t>(s.tilesX));
  Put<uint16_t>(block, header::kTilesY, static_cast<uint16_t>(s.tilesY));
  Put<uint16_t>(block, header::kCropScaleWidth, static_cast<uint16_t>(s.windowWidth));
  Put<uint16_t>(block, header::kCropScaleHeight, static_cast<uint16_t>(s.windowHeight));
  Put<uint64_t>(block, header::kMotionPointer, 0);
  Put<uint32_t>(block, header::kMotionOffset, l.motion);
  Put<uint32_t>(block, header::kMotionStride,
                s.motionRecords ? StatisticsLayout::kMotionStride : 0);
  Put<uint32_t>(block, header::kAreaOffset, StatisticsLayout::kAreaOffset);
  Put<uint32_t>(block, header::kTileOffset, l.tiles);
  Put<uint32_t>(block, header::kTileAreaSize, s.tilesX * s.tilesY * StatisticsLayout::kTileSize);
  Put<uint32_t>(block, header::kAFTileOffset, 0);
  Put<int16_t>(block, header::kSectionCPresent, 0);
  Put<uint16_t>(block, header::kSectionCSize, 0);
  Put<int16_t>(block, header::kS2Present, 0);

  const double width = s.windowWidth;
  // Section A: the luma sum of each row.
  if (s.rowSums) {
    for (uint32_t r = 0; r < s.windowHeight; ++r) {
      Put<uint32_t>(block, StatisticsLayout::kAreaOffset + 4 * r, Sum(width, Luma(rows[r])));
    }
  }
  // The chroma histogram: a row's pixels all fall in its bin.
  if (s.chromaHistogram) {
    std::vector<uint32_t> bins(StatisticsLayout::kHistogramBins * StatisticsLayout::kHistogramBins);
    for (const Rgb& row : rows) {
      if (const auto bin = ChromaBin(row)) {
        // The bin's second member is the histogram row, so it takes the stride of 64.
        bins[bin->second * StatisticsLayout::kHistogramBins + bin->first] += s.windowWidth;
      }
    }
    PutWords(block, l.chroma, bins);
  }
  // The raw histograms of R, Gr, Gb and B: one sample of each a 2 x 2 cell, R and Gr from its
  // first row, Gb and B from its second.
  if (s.rawHistograms) {
    std::array<std::array<uint32_t, 256>, 4> histograms{};
    // Rows are taken in pairs, so the last row of an odd height is not counted. The default window
    // gives 544 pairs of 768 cells, 417,792 samples in each histogram.
    for (uint32_t r = 0; r + 1 < s.windowHeight; r += 2) {
      const Rgb& upper = rows[r];
      const Rgb& lower = rows[r + 1];
      const uint32_t cells = s.windowWidth / 2;
      const double values[4] = {upper.r, upper.g, lower.g, lower.b};
      for (size_t h = 0; h < 4; ++h) histograms[h][std::min(255.0, std::floor(values[h]))] += cells;
    }
    for (size_t h = 0; h < 4; ++h) PutWords(block, l.raw + h * 1024, histograms[h]);
  }

  // Tiles, the whole-window element and the motion cells, from the rows they cover.
  const uint32_t tileWidth = s.windowWidth / s.tilesX;
  // Integer division: rows or columns left over at the end belong to no tile, and both tile counts
  // must be nonzero. The defaults give tiles of 96 x 68, 6,528 pixels each.
  const uint32_t tileHeight = s.windowHeight / s.tilesY;
  // Needs a nonzero count and a range that ends within the window, as it indexes `rows` unchecked.
  auto meanOfRows = [&](uint32_t first, uint32_t count) {
    Rgb mean{};
    for (uint32_t r = first; r < first + count; ++r) {
      mean.r += rows[r].r;
      mean.g += rows[r].g;
      mean.b += rows[r].b;
    }
    return Rgb{mean.r / count, mean.g / count, mean.b / count};
  };
  auto lumaOfRows = [&](uint32_t first, uint32_t count) {
    double sum = 0;
    for (uint32_t r = first; r < first + count; ++r) sum += Luma(rows[r]);
    return sum / count;
  };
  const double tilePixels = static_cast<double>(tileWidth) * tileHeight;
  for (uint32_t ty = 0; ty < s.tilesY; ++ty) {
    // All tiles of a tile row cover the same window rows, so their means are computed once and
    // differ only by the noise factor below.
    const Rgb rowMean = meanOfRows(ty * tileHeight, tileHeight);
    const double rowLuma = lumaOfRows(ty * tileHeight, tileHeight);
    for (uint32_t tx = 0; tx < s.tilesX; ++tx) {
      const double factor = s.noise > 0 ? 1.0 + gauss(random) : 1.0;
      const Rgb mean{rowMean.r * factor, rowMean.g * factor, rowMean.b * factor};
      PutWords(block, l.tiles + (ty * s.tilesX + tx) * StatisticsLayout::kTileSize,
               Element(mean, rowLuma * factor, tilePixels));
    }
  }
  // Window 0 covers the whole window and carries the row noise but not the tile noise, so with
  // noise on the tile sums need not add up to it.
  PutWords(block, l.windowSlots,
           Element(meanOfRows(0, s.windowHeight), lumaOfRows(0, s.windowHeight),
                   width * s.windowHeight));
  if (s.motionRecords) {
    // 1088 / 24 gives 45 rows a cell, so the window's last 8 rows fall in no motion cell.
    const uint32_t cellRows = s.windowHeight / StatisticsLayout::kMotionRows;
    for (uint32_t my = 0; my < StatisticsLayout::kMotionRows; ++my) {
      const auto luma = static_cast<uint16_t>(std::lround(lumaOfRows(my * cellRows, cellRows)));
      for (uint32_t mx = 0; mx < StatisticsLayout::kMotionColumns; ++mx) {
        const uint32_t record = my * StatisticsLayout::kMotionColumns + mx;
        // The stride and the index 3 count u16 values, hence the factor 2: the record at row 1,
        // column 1 is number 33, and its luma lies 270 bytes into the section.
        Put<uint16_t>(block, l.motion + (record * StatisticsLayout::kMotionStride + 3) * 2, luma);
      }
    }
  }
  return block;
}

}  // namespace rig::camera::scene
