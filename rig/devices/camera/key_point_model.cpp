/*
 * Turns a bank's detector registers into settings, runs the detector over a picture and puts the
 * totals back into the bank. Control goes from FromBank through DetectKeyPoints, which asks
 * Strongest for one candidate per cell and TileOf for the threshold it must beat, to
 * StoreKeyPointResults. Cells and tiles are separate grids: cells decide where candidates come
 * from, tiles decide the threshold and the counter. No state is kept between calls.
 */
#include "rig/devices/camera/key_point_model.h"

#include <algorithm>

#include "base/bits.h"

namespace rig::camera {
namespace {

constexpr uint32_t kSourceSize = 0x8'0000;
constexpr uint32_t kDetector = 0x8'0020;
constexpr uint32_t kTileOrigin = 0x8'0034, kTileSize = 0x8'0038, kThresholds = 0x8'003C;
constexpr uint32_t kCellOrigin = 0x8'011C, kCellSize = 0x8'0120, kCellCounts = 0x8'0124;
constexpr uint32_t kResultTiles = 0x8'00A0, kResultSum = 0x8'0104, kResultCount = 0x8'0118;

constexpr base::Field kWidth13{.shift = 0, .width = 13}, kHeight13{.shift = 16, .width = 13};
constexpr base::Bit kBypass{0};
constexpr base::Field kTileX{.shift = 0, .width = 11}, kTileY{.shift = 16, .width = 12};
constexpr base::Field kTileWidth{.shift = 0, .width = 9}, kTileHeight{.shift = 16, .width = 10};
constexpr base::Field kThreshold{.shift = 0, .width = 16};
constexpr base::Field kCellX{.shift = 0, .width = 11}, kCellY{.shift = 16, .width = 12};
constexpr base::Field kCellWidth{.shift = 0, .width = 12}, kCellHeight{.shift = 16, .width = 13};
constexpr base::Field kAcross{.shift = 0, .width = 7}, kDown{.shift = 8, .width = 7};

constexpr unsigned kTilesPerSide = 5;
constexpr base::Field kWordX{.shift = 0, .width = 11}, kWordY{.shift = 11, .width = 11};

uint32_t F(const base::Field& field, uint32_t word) {
  return static_cast<uint32_t>(field.in(word));
}

// Works in signed 64 bits so that coordinate -1 can reach Clamped and the difference can be
// negative. With 16-bit samples the result is at most 4 * 65535 = 262140, so the cast loses
// nothing.
uint32_t Response(const Picture& image, uint32_t x, uint32_t y) {
  const int64_t centre = image.At(x, y);
  const int64_t around = image.Clamped(int64_t{x} - 1, y) + image.Clamped(int64_t{x} + 1, y) +
                         image.Clamped(x, int64_t{y} - 1) + image.Clamped(x, int64_t{y} + 1);
  const int64_t response = 4 * centre - around;
  return static_cast<uint32_t>(response < 0 ? -response : response);
}

/// The tile of a coordinate along one axis: from the origin, the grid's last beyond it.
unsigned TileIndex(uint32_t at, uint32_t origin, uint32_t size) {
  // A coordinate before the origin belongs to tile 0, and a size of 0 must not reach the division.
  // With origin 16 and size 100, 250 gives 234 / 100 = 2, while 530 gives 5 and is held at 4.
  if (at < origin || size == 0) return 0;
  return std::min((at - origin) / size, kTilesPerSide - 1);
}

/// The register index of the tile that holds (x, y).
unsigned TileOf(const KeyPointSettings& s, uint32_t x, uint32_t y) {
  const unsigned row = TileIndex(y, s.tiles.originY, s.tiles.height);
  const unsigned column = TileIndex(x, s.tiles.originX, s.tiles.width);
  // Column-major, to match the order of the threshold and result registers: column 3, row 1 is
  // index 16.
  return kTilesPerSide * column + row;
}

struct Candidate {
  uint32_t x = 0, y = 0;
  uint32_t response = 0;
  bool found = false;
};

/// The largest response of cell (cx, cy), the first in raster order among equals.
Candidate Strongest(const KeyPointSettings& s, const Picture& image, uint32_t cx, uint32_t cy) {
  const uint64_t x0 = s.cells.originX + uint64_t{cx} * s.cells.width;
  const uint64_t y0 = s.cells.originY + uint64_t{cy} * s.cells.height;
  // Cells are clipped to the picture. One that starts beyond it, or has no width or height, leaves
  // the loops without a pass and best.found false.
  const uint64_t x1 = std::min<uint64_t>(x0 + s.cells.width, s.width);
  const uint64_t y1 = std::min<uint64_t>(y0 + s.cells.height, s.height);
  Candidate best;
  for (uint64_t y = y0; y < y1; ++y) {
    for (uint64_t x = x0; x < x1; ++x) {
      const uint32_t response = Response(image, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      // The found flag lets a first sample with response 0 become the candidate; the strict
      // comparison keeps the earliest of equals.
      if (!best.found || response > best.response)
        best = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), response, true};
    }
  }
  return best;
}

}  // namespace

KeyPointSettings KeyPointSettings::FromBank(const Storage& bank) {
  const auto reg = [&](uint32_t offset) { return bank.Peek32(offset); };
  KeyPointSettings s{};
  s.width = F(kWidth13, reg(kSourceSize));
  s.height = F(kHeight13, reg(kSourceSize));
  s.bypassed = kBypass.in(reg(kDetector)) != 0;
  s.tiles = {F(kTileX, reg(kTileOrigin)), F(kTileY, reg(kTileOrigin)),
             F(kTileWidth, reg(kTileSize)), F(kTileHeight, reg(kTileSize))};
  for (unsigned k = 0; k < s.thresholds.size(); ++k)
    s.thresholds[k] = F(kThreshold, reg(kThresholds + 4 * k));
  s.cells = {F(kCellX, reg(kCellOrigin)), F(kCellY, reg(kCellOrigin)),
             F(kCellWidth, reg(kCellSize)), F(kCellHeight, reg(kCellSize))};
  s.cellsAcross = F(kAcross, reg(kCellCounts));
  s.cellsDown = F(kDown, reg(kCellCounts));
  return s;
}

// Does not look at s.bypassed; the caller has to decide that before. The picture must cover
// s.width x s.height, since Strongest clips to the settings and not to the image.
KeyPoints DetectKeyPoints(const KeyPointSettings& s, const Picture& image) {
  // The braces matter: perTile and responseSum have no initialisers of their own and are added to
  // below.
  KeyPoints points{};
  for (uint32_t cy = 0; cy < s.cellsDown; ++cy) {
    for (uint32_t cx = 0; cx < s.cellsAcross; ++cx) {
      const Candidate best = Strongest(s, image, cx, cy);
      if (!best.found) continue;
      const unsigned tile = TileOf(s, best.x, best.y);
      // A response equal to the threshold is no key point, so a flat cell yields none even at
      // threshold 0.
      if (best.response <= s.thresholds[tile]) continue;
      // For example, (100, 50) becomes 100 | 50 << 11 = 102500.
      points.words.push_back(static_cast<uint32_t>(kWordX.of(best.x) | kWordY.of(best.y)));
      ++points.perTile[tile];
      points.responseSum += best.response;
    }
  }
  return points;
}

void StoreKeyPointResults(Storage& bank, const KeyPoints& points) {
  bank.Poke32(kResultCount, static_cast<uint32_t>(points.words.size()));
  bank.Poke32(kResultSum, points.responseSum);
  for (unsigned k = 0; k < points.perTile.size(); ++k)
    bank.Poke32(kResultTiles + 4 * k, points.perTile[k]);
}

}  // namespace rig::camera
