// The statistics block `_FE_3A_Stats_Q8` that the front end's statistics DMA and filter leave for
// one frame of a uniformly lit surface, laid out by the consumers' view of it (the header's
// offsets and presence flags, the data area's sections in their order). It is written per window
// row, not per pixel: every pixel of a row has the row's mean, so a row adds its width to one bin
// of each histogram, and a tile's sums are its pixel count times the mean of its rows' means,
// rounded. With a noise seed each tile's and each row's mean also carries a seeded relative noise.
//
// Laid out: the 1,112-byte header; the data area (row sums, chroma histogram, raw histograms, the
// window-record dump, the eight AE/AWB window slots, the sixteen AF window slots); the tiles; the
// 24 x 32 motion-estimate records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rig/devices/camera/scene/scene.h"

namespace rig::camera::scene {

/// One pixel filter's sums of a tile or window: R, G (luma for PF1), B and the pixel count.
struct FilterSums {
  uint32_t r = 0, g = 0, b = 0, count = 0;
};

/// The sixteen words of a tile (`_TILE_Stat_Elem`) or the head of an AE/AWB window element: word
/// 4g + f is group g (R, G, B, count) of pixel filter f (PF0, PF1, PF2); the fourth filter's
/// words, which no consumer reads, stay 0.
std::array<uint32_t, 16> ElementWords(const std::array<FilterSums, 3>& filters);

/// What the statistics engine was programmed with.
struct StatisticsSetup {
  uint32_t windowWidth = 1536;
  uint32_t windowHeight = 1088;
  uint32_t tilesX = 16;
  uint32_t tilesY = 16;
  ChromaConfig chroma = kC0;
  bool rowSums = true;
  bool chromaHistogram = true;
  bool rawHistograms = true;
  bool motionRecords = true;
  /// Relative standard deviation of the seeded noise on every mean; 0 is noise-free.
  double noise = 0;
  uint64_t noiseSeed = 0;
};

/// Where the sections lie, from the block's start, and the header's words for them.
struct StatisticsLayout {
  static constexpr uint32_t kHeaderSize = 1112;
  static constexpr uint32_t kAreaOffset = 1152;
  static constexpr uint32_t kHistogramBins = 64;
  static constexpr uint32_t kChromaSize = kHistogramBins * kHistogramBins * 4;
  static constexpr uint32_t kRawSize = 4 * 256 * 4;
  static constexpr uint32_t kDumpSize = 4736;
  static constexpr uint32_t kWindowSlotSize = 96;
  static constexpr uint32_t kWindowSlots = 8;
  static constexpr uint32_t kAFSlotSize = 248;
  static constexpr uint32_t kAFSlots = 16;
  static constexpr uint32_t kTileSize = 64;
  static constexpr uint32_t kMotionRows = 24;
  static constexpr uint32_t kMotionColumns = 32;
  /// u16 a record; the luminance is at index 3.
  static constexpr uint32_t kMotionStride = 4;

  explicit StatisticsLayout(const StatisticsSetup& setup);

  uint32_t rowSumsSize;  ///< Section A: one u32 a window row, when enabled.
  uint32_t chroma;       ///< Offsets from the block's start; 0 for an absent section.
  uint32_t raw;
  uint32_t windowSlots;  ///< The AE/AWB window element of window 0 is the first slot.
  uint32_t tiles;
  uint32_t motion;
  uint32_t total;  ///< A multiple of 64.
};

class StatisticsWriter {
 public:
  explicit StatisticsWriter(StatisticsSetup setup = {});

  const StatisticsSetup& setup() const { return setup_; }
  const StatisticsLayout& layout() const { return layout_; }

  /// The block of a frame whose window row r has the means rows[r]; `frame` varies the noise.
  std::vector<std::byte> Write(std::span<const Rgb> rows, uint32_t frame) const;

  /// The luma of a pixel by the programmed weights, on the 8-bit scale.
  double Luma(const Rgb& pixel) const;
  /// The histogram bin (column, row) of a pixel, if it lies in the 64 x 64 histogram.
  std::optional<std::pair<uint32_t, uint32_t>> ChromaBin(const Rgb& pixel) const;

 private:
  StatisticsSetup setup_;
  StatisticsLayout layout_;
};

}  // namespace rig::camera::scene
