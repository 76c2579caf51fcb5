// The pass in "SHIFTMAP" mode: the ISP has already measured a phase shift per focus-pixel site.
// Each tile's samples are binned by sign and magnitude, the histograms of neighbouring tiles
// pooled, the tails of the pooled distribution cut, and the mean of the rest turned into slot 0.
#include <algorithm>
#include <bit>
#include <cstring>

#include "q6isp/filters/PDAF/engine/PixelEngine.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace PDAF::PixelEngine::pass {

namespace {

using namespace tile_flags;

// Samples equal to this are skipped in binning, and TileFromPool also writes it as the support of
// a valid slot.
constexpr uint16_t kInvalidSample = 0x3FFF;

/// 7 + the bit length of s for s >= 0, 6 - the bit length of (-s - 1) below, held to 0-13.
uint32_t BinOf(int32_t s) {
  // Zero opens the upper half at bin 7 and -1 the lower half at bin 6. So 1 falls in bin 8, -2 in
  // bin 5, 32 to 63 in bin 13, and 64 and above are clamped to 13 too.
  const int32_t bin = s >= 0 ? 7 + std::bit_width(static_cast<uint32_t>(s))
                             : 6 - std::bit_width(static_cast<uint32_t>(-(s + 1)));
  return static_cast<uint32_t>(std::clamp(bin, 0, static_cast<int32_t>(kBins) - 1));
}

// Adds to the histograms without clearing them, so ShiftMapPass has to zero them first. Tile
// position is tracked by counters that step as the window is walked.
void BuildHistograms(const uint16_t* plane, Context& context) {
  const Geometry& g = context.geometry;
  const int32_t bias = context.params.shiftMapBias;
  uint32_t tileRow = 0, rowsInTile = 0;
  for (uint32_t y = g.shiftMapY0; y < g.shiftMapY1; ++y) {
    // The stride is in bytes and the plane in 16-bit samples, hence the halving.
    const uint16_t* line = plane + size_t{y} * g.shiftMapStride / 2;
    uint32_t tileColumn = 0, columnsInTile = 0;
    for (uint32_t x = g.shiftMapX0; x < g.shiftMapX1; ++x) {
      const uint16_t sample = line[x];
      const uint32_t tile = tileRow * g.tilesX + tileColumn;
      // Without the column test, samples right of the last tile column would be counted in the
      // first tiles of the next row.
      if (sample != kInvalidSample && tileColumn < g.tilesX && tile < kMaxTiles) {
        // The bias moves the sample for the choice of bin, while the sum keeps the raw value.
        // TileFromPool therefore adds the bias to the mean; changing one side means changing the
        // other.
        ShiftBin& bin = context.shiftHist[tile][BinOf(sample + bias)];
        bin.sum += sample;
        bin.count += 1;
      }
      if (++columnsInTile == g.shiftMapTileW) columnsInTile = 0, ++tileColumn;
    }
    if (++rowsInTile == g.shiftMapTileH) rowsInTile = 0, ++tileRow;
  }
}

struct Pool {
  uint64_t sum[kBins] = {};
  uint64_t count[kBins] = {};
};

// Sums the bins over a square of 2 * radius + 1 tiles a side. Neighbours outside the grid are left
// out, so tiles at the border pool fewer samples and get a smaller weight.
Pool PoolAround(const Context& context, int32_t x, int32_t y, int32_t radius) {
  const Geometry& g = context.geometry;
  Pool pool;
  for (int32_t dy = -radius; dy <= radius; ++dy) {
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      const int32_t nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= g.tilesX || ny >= g.tilesY) continue;
      const uint32_t tile = static_cast<uint32_t>(ny * g.tilesX + nx);
      if (tile >= kMaxTiles) continue;
      for (uint32_t k = 0; k < kBins; ++k) {
        pool.sum[k] += context.shiftHist[tile][k].sum;
        pool.count[k] += context.shiftHist[tile][k].count;
      }
    }
  }
  return pool;
}

/// The kept bins [first, last]: from where the cumulative share first rises above `low` to
/// where it first reaches 1 - `low`.
void KeptBins(const Pool& pool, float low, uint32_t& first, uint32_t& last) {
  uint64_t total = 0;
  for (const uint64_t c : pool.count) total += c;
  float share[kBins] = {};
  uint64_t running = 0;
  for (uint32_t k = 0; k < kBins; ++k) {
    running += pool.count[k];
    // An empty pool keeps every share at 0 instead of dividing by zero; TileFromPool then finds no
    // samples and marks the tile invalid.
    share[k] = total != 0 ? static_cast<float>(running) / static_cast<float>(total) : 0;
  }
  const float high = 1 - low;
  first = 0, last = kBins - 1;
  // With low = 0.25 and one sample in each of bins 5 to 8, the shares are 0.25, 0.5, 0.75 and 1,
  // which gives first = 6 and last = 7. If bin 0 alone already exceeds low, no crossing is found
  // and first stays 0.
  for (uint32_t k = 1; k < kBins; ++k) {
    if (share[k - 1] <= low && low < share[k]) {
      first = k;
      break;
    }
  }
  for (uint32_t k = 1; k < kBins; ++k) {
    if (share[k - 1] < high && high <= share[k]) {
      last = k;
      break;
    }
  }
}

void TileFromPool(const Params& params, const Pool& pool, TileResult::CellSlot& slot) {
  // Half of the discarded percentage goes to each tail: keeping 50 % gives 50 / 200 = 0.25.
  const float low =
      static_cast<float>(100 - static_cast<int32_t>(params.shiftMapKeepPercent)) / 200;
  uint32_t first, last;
  KeptBins(pool, low, first, last);
  uint64_t n = 0, s = 0;
  for (uint32_t k = first; k <= last && first <= last; ++k) n += pool.count[k], s += pool.sum[k];
  // The range can be empty: with 0 % kept and one sample each in bins 5 and 6, first is 6 and last
  // is 5.
  const bool valid = first <= last && n > 0;
  // The scale is a fraction of 32768 and the sign is reversed: scale 16384, mean 100 and bias -90
  // give -0.5 * 10 = -5.
  const float shift =
      valid ? -(static_cast<float>(params.shiftMapScale) / 32768) *
                  (static_cast<float>(s) / static_cast<float>(n) + params.shiftMapBias)
            : 0;
  slot.weight = valid ? static_cast<uint32_t>(n) : 0;
  slot.support = valid ? kInvalidSample : 0;
  // An invalid tile has shift 0, but its defocus still carries the offset term, so readers must go
  // by the flags.
  slot.defocus = params.defocusGain * params.shiftGain * (shift - params.shiftOffset);
  slot.gainError = 0;
  slot.blendWeight = 0;
  slot.flags = valid ? (kFromMap | kValid) : (kFromMap | kLowConfidence);
}

}  // namespace

void ShiftMapPass(const uint16_t* plane, Context& context) {
  // The histograms must be complete before the tile loop, since a tile also pools neighbours in
  // the rows below it.
  std::memset(context.shiftHist, 0, sizeof(context.shiftHist));
  BuildHistograms(plane, context);
  const Geometry& g = context.geometry;
  // Integer halving makes windows of 2 and 3 both reach one tile outwards; a window of 1 uses the
  // tile alone.
  const int32_t radius = context.params.shiftMapWindow / 2;
  for (int32_t y = 0; y < g.tilesY; ++y) {
    for (int32_t x = 0; x < g.tilesX; ++x) {
      const uint32_t tile = static_cast<uint32_t>(y * g.tilesX + x);
      if (tile >= kMaxTiles) break;
      TileFromPool(context.params, PoolAround(context, x, y, radius),
                   context.output.tiles[tile].cell);
    }
  }
  resampleMiniMap(context);
}

}  // namespace PDAF::PixelEngine::pass
