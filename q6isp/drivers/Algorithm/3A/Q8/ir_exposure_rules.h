// The infrared camera's exposure arithmetic that needs no engine state: splitting an exposure in
// microseconds into integration and gain against a limit, the histogram's 90th percentile, and the
// brightness of a face from the tile grid.
//
// Exposures are in microseconds; an EIT here is microseconds x 256 (at unity gain), gains 8.8.
#pragma once

#include <cstdint>
#include <span>

namespace q6isp::ae {

inline constexpr int kIrTileRows = 16;
inline constexpr int kIrTileColumns = 16;
inline constexpr int kIrHistogramBins = 256;

/// One infrared exposure setting.
struct IrSetting {
  uint32_t integrationUs = 0;
  uint16_t analogGain = 256;
  uint16_t digitalGain = 256;
};

/// `eit256` (µs x 256) against the limit `limitUs`: below the limit unity gain with at least
/// `minimumUs`; at it the gain makes up the rest, up to `maxGain`.
[[nodiscard]] IrSetting SplitIrExposure(uint64_t eit256, uint32_t limitUs, uint32_t minimumUs,
                                        uint32_t maxGain);

/// The first bin whose running sum reaches 90 % of the total; -1 when none does.
[[nodiscard]] int32_t HistogramPercentile90(std::span<const uint32_t, kIrHistogramBins> bins);

/// A rectangle in statistics-window pixels.
struct IrRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

/// The tile brightness under `face`, each tile of the 16 x 16 grid weighted by its overlap with
/// the face; 0 when it overlaps none. The window of `windowWidth` x `windowHeight` pixels at
/// (`windowX`, `windowY`) spans the grid.
[[nodiscard]] uint32_t FaceTileAverage(const uint32_t (&tiles)[16][32], const IrRect& face,
                                       int32_t windowX, int32_t windowY, uint32_t windowWidth,
                                       uint32_t windowHeight);

}  // namespace q6isp::ae
