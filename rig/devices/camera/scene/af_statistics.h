// The AF results of the statistics block `_FE_3A_Stats_Q8` for a focus scene: what the
// statistics engine leaves for each AF window it was programmed with, laid out by the consumers'
// view of the block (the header's window words, the 248-byte window records behind the AE/AWB
// window slots, the optional integral image of 144-byte cells).
//
// Per window w of N pixels and each filter bank j, with the lens at L (read at the exposure's
// middle for the window's centre row) and each visible patch p covering n_p of the pixels:
//   f_j = g_j x sum_p n_p x C_p^2 x exp(-(L - L*_p)^2 / (2 s_j^2)),
// every bank seeing the texture's energy whatever its orientation (the banks' filters are tuning
// that is not given). The five channel sums (R, Gr, Gb, B and luma, one sample each a 2 x 2 cell)
// are the patches' mean lumas, their squares mean^2 + C^2, their counts N / 4. The default gains
// keep a window's AF score (bank 4, x 2^21 over the quarter area) at or above 10^6 after a 12-bit
// truncation for a patch of contrast 64 at any defocus up to 142 positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/wire.h"
#include "rig/devices/camera/scene/focus_scene.h"
#include "rig/devices/camera/scene/statistics_writer.h"

namespace rig::camera::scene {

inline constexpr size_t kFilterBanks = 10;
inline constexpr size_t kAFChannels = 5;
inline constexpr size_t kAFWindows = 16;

/// One window record: its layout is the consumers' (offsets asserted below).
struct AFWindowRecord {
  base::Le<uint64_t> filterSums[kFilterBanks];
  std::byte unused0[16];
  struct Word {
    base::Le<uint32_t> value;
    std::byte unused[4];
  } words[4];  ///< Kept by the consumers per window; the engine's meaning is not modelled: 0.
  base::Le<uint64_t> channelSums[kAFChannels];
  std::byte unused1[8];
  base::Le<uint64_t> channelSquares[kAFChannels];
  std::byte unused2[8];
  base::Le<uint32_t> pixelCounts[kAFChannels];
  std::byte unused3[4];
};
static_assert(sizeof(AFWindowRecord) == 248 && offsetof(AFWindowRecord, words) == 0x60 &&
              offsetof(AFWindowRecord, channelSums) == 0x80 &&
              offsetof(AFWindowRecord, channelSquares) == 0xB0 &&
              offsetof(AFWindowRecord, pixelCounts) == 0xE0);

/// One cell of the integral image: the running sums of the ten banks over every cell above and
/// to the left of it, itself included.
struct AFIntegralCell {
  base::Le<uint64_t> runningSums[kFilterBanks];
  std::byte unused[64];
};
static_assert(sizeof(AFIntegralCell) == 144);

/// An AF window in statistics-engine pixels of the block's window.
struct AFWindow {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};

/// A grid of square cells over the window for the integral image, and object 0's tiles on it.
struct AFIntegralGrid {
  int32_t firstColumn = 0;  ///< Engine pixels.
  int32_t lastColumn = 0;
  int32_t cellWidth = 0;  ///< Also the cells' height.
  uint32_t rows = 0;
  /// Object 0's tiles (at most two), by their 1-based first cell and size in cells.
  struct Tile {
    uint32_t column = 0, row = 0, columns = 0, rows = 0;
  };
  std::vector<Tile> tiles;
  uint32_t cellsPerRow() const {
    return cellWidth > 0 ? static_cast<uint32_t>((lastColumn - firstColumn) / cellWidth) : 0;
  }
};

struct AFStatisticsSetup {
  std::array<double, kFilterBanks> spread;  ///< s_j, lens positions.
  std::array<double, kFilterBanks> gain;    ///< g_j.
  /// The active row of the tuning's AF statistics configuration.
  uint8_t configurationRow = 0;
  /// Index of the main window; none by default.
  uint16_t mainWindow = 0xFFFF;
  /// The integral image and object 0's tiles; the road leaves them out.
  std::optional<AFIntegralGrid> integral;

  AFStatisticsSetup() {
    spread.fill(40.0);
    gain.fill(80.0);
  }
};

/// 16 windows, 4 x 4 over the central half of a window of `width` x `height` engine pixels.
std::array<AFWindow, kAFWindows> CentralWindows(uint32_t width, uint32_t height);

class AFStatisticsModel {
 public:
  /// The logical lens position seen by a window's centre row (engine pixels from the top).
  using LensAtRow = std::function<double(double row)>;

  AFStatisticsModel(const StatisticsSetup& statistics, AFStatisticsSetup setup = {});

  const AFStatisticsSetup& setup() const { return setup_; }
  AFStatisticsSetup& setup() { return setup_; }

  /// The record of `window` with the lens at `lens`.
  AFWindowRecord Record(const AFWindow& window, const FocusScene& scene, double lens) const;
  /// f_j of a region of `pixels` pixels under the scene's shares (also the integral's cells).
  std::array<uint64_t, kFilterBanks> BankSums(const FrameRect& region, double pixels,
                                              const FocusScene& scene, double lens) const;

  /// Writes the AF header words and the records of `windows` (a window of width or height 0 is
  /// not in use) into a block that StatisticsWriter laid out, and appends the integral image when
  /// the setup has one.
  void Write(std::vector<std::byte>& block, std::span<const AFWindow> windows,
             const FocusScene& scene, const LensAtRow& lensAtRow) const;

  /// Where the window records lie, as the consumers find them from the header.
  static uint32_t RecordsOffset(std::span<const std::byte> block);

 private:
  FrameRect ToFrame(double x, double y, double width, double height) const;

  StatisticsSetup statistics_;
  AFStatisticsSetup setup_;
};

}  // namespace rig::camera::scene
