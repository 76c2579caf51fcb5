#include "q6isp/drivers/Algorithm/3A/Q8/ir_exposure_rules.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace q6isp::ae {
namespace {

/// The normalised frame that the tile grid spans, and one tile of it.
constexpr int64_t kNormalised = 4'096;
constexpr int64_t kTileSpan = kNormalised / kIrTileColumns;

int64_t Normalise(int64_t position, int64_t origin, uint32_t size) {
  return std::max<int64_t>(0, base::DivideOrZero((position - origin) * kNormalised, int64_t{size}));
}

/// Of [a, a + length), the part inside tile `index`, in 1/256 of a tile.
int64_t Overlap(int64_t a, int64_t length, int index) {
  const int64_t low = std::max(a, index * kTileSpan);
  const int64_t high = std::min(a + length, (index + 1) * kTileSpan);
  return std::max<int64_t>(0, high - low);
}

}  // namespace

IrSetting SplitIrExposure(uint64_t eit256, uint32_t limitUs, uint32_t minimumUs, uint32_t maxGain) {
  IrSetting setting;
  const uint64_t integration = std::min<uint64_t>(limitUs, eit256 / 256);
  if (integration < limitUs) {
    setting.integrationUs = static_cast<uint32_t>(std::max<uint64_t>(integration, minimumUs));
    return setting;
  }
  setting.integrationUs = static_cast<uint32_t>(integration);
  setting.analogGain = base::SaturateCast<uint16_t>(
      std::min<uint64_t>(base::DivideOrZero(eit256, integration), maxGain));
  return setting;
}

int32_t HistogramPercentile90(std::span<const uint32_t, kIrHistogramBins> bins) {
  uint64_t total = 0;
  for (const uint32_t count : bins) total += count;
  const uint64_t wanted = total * 9 / 10;
  uint64_t running = 0;
  for (int bin = 0; bin < kIrHistogramBins; ++bin) {
    running += bins[bin];
    if (running >= wanted) return bin;
  }
  return -1;
}

uint32_t FaceTileAverage(const uint32_t (&tiles)[16][32], const IrRect& face, int32_t windowX,
                         int32_t windowY, uint32_t windowWidth, uint32_t windowHeight) {
  const int64_t x = Normalise(face.x, windowX, windowWidth);
  const int64_t y = Normalise(face.y, windowY, windowHeight);
  const int64_t width = base::DivideOrZero(int64_t{face.width} * kNormalised, int64_t{windowWidth});
  const int64_t height =
      base::DivideOrZero(int64_t{face.height} * kNormalised, int64_t{windowHeight});
  uint64_t weightSum = 0;
  uint64_t weighted = 0;
  for (int row = 0; row < kIrTileRows; ++row) {
    const int64_t down = Overlap(y, height, row);
    if (down == 0) continue;
    for (int column = 0; column < kIrTileColumns; ++column) {
      const int64_t across = Overlap(x, width, column);
      const uint64_t weight = static_cast<uint64_t>(down * across);
      weightSum += weight;
      weighted += weight * tiles[row][column];
    }
  }
  return static_cast<uint32_t>(base::DivideOrZero(weighted, weightSum));
}

}  // namespace q6isp::ae
