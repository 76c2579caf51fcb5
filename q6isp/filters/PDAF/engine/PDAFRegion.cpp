/*
 * Holds the measurements of one region: it lays a tile grid over an ROI, marks the core tiles and
 * merges each measured chunk into per-tile results and one aggregate. The scene calls set and then
 * activate; getNextChunk hands out tiles to measure, and update writes their results back by grid
 * position. Placement and history are separate, so set keeps the results of tiles that stay in the
 * grid, while clearHistory drops measurements and keeps the placement. An age of UINT32_MAX stands
 * for a region that has handed out no chunk since activation.
 */
#include "q6isp/filters/PDAF/engine/PDAFRegion.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/wire/pdaf_update.h"
#include "vrn/core/CLogger.h"

namespace PDAF {
namespace {

/// A dimension of at least 5 tiles loses one tile on each side.
void TapCore(int count, int& first, int& size) {
  // Eight tiles give a core of 6 starting at index 1; four tiles are all core.
  first = count >= 5 ? 1 : 0;
  size = count >= 5 ? count - 2 : count;
}

/// Loses one tile on each side while the core is wider than `limit` pixels and keeps 5 tiles.
void LimitCore(int limit, int tileSize, int& first, int& size) {
  // A limit of 0 leaves the core whole. Nine tiles of 100 pixels with limit 600 shrink to 5 tiles
  // from index 2. With limit 200 they shrink to 3 tiles from index 3 and stop there, still too
  // wide, because fewer than 5 are left.
  while (limit != 0 && size >= 5 && tileSize * size > limit) {
    ++first;
    size -= 2;
  }
}

const char* RoiTypeName(uint8_t type) {
  switch (type) {
    case NOTSET:
      return "NOTSET";
    case DEFAULT:
      return "DEFAULT";
    case TAP:
      return "TAP";
    case HUMAN_FACE:
      return "HUMAN_FACE";
    case HUMAN:
      return "HUMAN";
    case PET:
      return "PET";
    case SALIENCY:
      return "SALIENCY";
    default:
      return "TAP";
  }
}

}  // namespace

Region::Region() = default;

void Region::init(Scene* owner, int regionIndex) {
  scene = owner;
  initialised = 1;
  index = regionIndex;
}

void Region::deinit() {
  unset();
  scene = nullptr;
  initialised = 0;
  index = -1;
}

void Region::ClearTilesFrom(int first) {
  for (int k = std::max(first, 0); k < kMaxTiles; ++k) tiles[k] = Tile{};
}

void Region::set(const Sensor& sensor, const Rect& clip, const Rect& roiRect, uint8_t type) {
  const Rect bounds = IsEmpty(clip) ? Rect{0, 0, sensor.descr->sizeX, sensor.descr->sizeY} : clip;
  Rect newTiles{};
  Vector2 newCount{}, newSize{};
  GetTiling(sensor, bounds, roiRect, kMaxTiles, newTiles, newCount, newSize);
  const int newTotal = newCount.x * newCount.y;
  // Must run before tileCount is assigned, because tileTotal() still has to return the old count.
  // Going from 60 to 40 tiles clears index 40 onwards; the lower ones keep their results.
  if (newTotal < tileTotal()) ClearTilesFrom(newTotal);
  roi = roiRect;
  clipRect = bounds;
  tileRect = newTiles;
  roiType = type;
  tileSize = newSize;
  tileCount = newCount;
  MarkCore(sensor.descr->tuning);
}

// Reads roiType, tileSize and tileCount, so set calls it after assigning them. For classes other
// than tap and default the whole grid is core. All flags are cleared first, since marks from an
// earlier grid could lie outside the new core.
void Region::MarkCore(const FocusTuning& tuning) {
  Vector2 first{0, 0};
  Vector2 size = tileCount;
  switch (RoiClass(roiType)) {
    case kTapClass:
      TapCore(tileCount.x, first.x, size.x);
      TapCore(tileCount.y, first.y, size.y);
      break;
    case kDefaultClass:
      LimitCore(tuning.coreMaxWidth, tileSize.x, first.x, size.x);
      LimitCore(tuning.coreMaxHeight, tileSize.y, first.y, size.y);
      break;
    default:
      break;
  }
  for (Tile& tile : tiles) tile.inCore = 0;
  for (int y = first.y; y < first.y + size.y; ++y) {
    for (int x = first.x; x < first.x + size.x; ++x) {
      const int k = y * tileCount.x + x;
      if (k >= 0 && k < kMaxTiles) tiles[k].inCore = 1;
    }
  }
}

void Region::unset() {
  // Returning early keeps a clip rectangle that setSensorClipRect stored after the region was
  // unset.
  if (roiType == NOTSET) return;
  flare = 0;
  std::fill(std::begin(sorted), std::end(sorted), nullptr);
  ClearTilesFrom(0);
  result = {};
  chunkCursor = 0;
  roi = clipRect = tileRect = {};
  tileSize = tileCount = {};
  age = UINT32_MAX;
  roiType = NOTSET;
  active = 0;
}

void Region::setSensorClipRect(const Sensor& sensor, const Rect& clip) {
  // An unchanged clip costs nothing. A changed one tiles a placed region again with its own ROI
  // and type, while an unplaced region only remembers it.
  if (std::memcmp(&clip, &clipRect, sizeof(Rect)) == 0) return;
  if (roi.w >= 1 && roi.h >= 1) {
    set(sensor, clip, roi, roiType);
  } else {
    clipRect = clip;
  }
}

Rect Region::getNextChunk(const FocusTuning::Engine& engine, int budget) {
  const int border = ChunkBorder(engine.poolWindow, true, engine.focusMapWindow);
  // The budget is in tiles but chunks are whole columns: 40 tiles on a grid of 8 rows allow 5
  // columns.
  const int columns = budget >= 1 ? base::DivideOrZero(budget, tileCount.y) : tileCount.x;
  age = 0;
  return ChunkColumns(tileCount, columns, border, chunkCursor);
}

Rect Region::getSensorRectForTiles(const Rect& t) const {
  const int32_t x = tileRect.x + tileSize.x * t.x;
  const int32_t y = tileRect.y + tileSize.y * t.y;
  // The last column or row may reach past the tiled rectangle and is cut there. With a width of
  // 250 and 100-pixel tiles, column 2 spans 200 to 250.
  const int32_t right = std::min(x + t.w * tileSize.x, tileRect.x + tileRect.w);
  const int32_t bottom = std::min(y + t.h * tileSize.y, tileRect.y + tileRect.h);
  return {x, y, right - x, bottom - y};
}

void Region::update(const Update& u, uint32_t debugMask) {
  const PixelEngine::Output& output = u.context.output;
  // Taken before the early return below, so the flare is refreshed even if no tile is stored.
  flare = output.flare.level;
  Rect src{}, dst{};
  GetValidUpdateSubset(u, tileCount, src, dst);
  const int64_t measured = int64_t{u.regionTilesX} * u.regionTilesY;
  if (tileTotal() < measured) ClearTilesFrom(tileTotal());
  // An inactive region or a chunk without complete results stores nothing and prints nothing.
  if (active == 0 || src.w < 1 || src.h < 1) return;
  const int32_t rowLength = static_cast<int32_t>(u.chunkTilesX);
  for (int32_t r = 0; r < src.h; ++r) {
    for (int32_t c = 0; c < src.w; ++c) {
      // Source and target have different row lengths. With a chunk 6 tiles wide, src.x 1, dst.x 4,
      // both y at 0 and a grid 16 wide, r = 1 and c = 2 copy index 9 to index 22.
      const int32_t from = (src.y + r) * rowLength + src.x + c;
      const int32_t to = (dst.y + r) * tileCount.x + dst.x + c;
      if (from < 0 || from >= kMaxTiles || to < 0 || to >= kMaxTiles) continue;
      Tile& tile = tiles[to];
      // Must be read before the whole result is overwritten. Only this level is smoothed: from
      // 100, a new 110 gives 102 and a new 90 gives 97, while a new 103 leaves it at 100.
      const int old = tile.result.miniMapLevel;
      tile.result = output.tiles[from];
      const int change = int{output.tiles[from].miniMapLevel} - old;
      // (new - old) / 4 rounded toward minus infinity.
      tile.result.miniMapLevel = static_cast<uint8_t>(old + (change >> 2));
    }
  }
  Aggregate();
  if ((debugMask & logging::kGainError) == 0) return;
  const float* p = output.flare.percentileValues;
  CLogger::Print(
      "PDAF::CH%d %-10s (%3d tiles) 10%% = %4.1f | 25%% = %4.1f | 50%% = %4.1f | 75%% = %4.1f | "
      "90%% = %4.1f | FLARE = %d\n",
      int{u.frame.channel}, "GAINERROR", int{output.flare.count}, static_cast<double>(p[0] * 100),
      static_cast<double>(p[1] * 100), static_cast<double>(p[2] * 100),
      static_cast<double>(p[3] * 100), static_cast<double>(p[4] * 100), static_cast<int>(flare));
}

// Defocus is averaged by support: 2 with support 30 and 6 with support 10 give 3. Sums are kept in
// 64 bits and saturated when stored. Without support the result is flagged invalid with defocus 0,
// which also avoids dividing by zero.
void Region::Aggregate() {
  uint64_t weight = 0, support = 0;
  float weighted = 0;
  for (int k = 0; k < std::min(tileTotal(), kMaxTiles); ++k) {
    const Result& cell = tiles[k].result.cell;
    if ((cell.flags & kResultValid) == 0) continue;
    weight += cell.weight;
    support += cell.support;
    weighted += cell.defocus * static_cast<float>(cell.support);
  }
  result = {};
  result.weight = base::SaturateCast<uint32_t>(weight);
  result.support = base::SaturateCast<uint32_t>(support);
  result.defocus = support != 0 ? weighted / static_cast<float>(support) : 0.0f;
  result.flags = support != 0 ? kResultValid : kResultInvalid;
}

void Region::setGainErrorsOutsideRect(const Rect& t, PixelEngine::Output::Flare& flare) const {
  for (int y = 0; y < tileCount.y; ++y) {
    for (int x = 0; x < tileCount.x; ++x) {
      const bool inside = y >= t.y && y < t.y + t.h && x >= t.x && x < t.x + t.w;
      const int k = y * tileCount.x + x;
      if (inside || k >= kMaxTiles) continue;
      const float gainError = tiles[k].result.cell.gainError;
      // Negative gain errors are not taken as samples. New samples follow those already counted in
      // `flare`.
      if (gainError < 0 || flare.count >= kMaxTiles) continue;
      flare.samples[flare.count++] = gainError;
    }
  }
}

// The in-focus position is lens position plus defocus, so a move must be subtracted to keep the
// target. At position 100 a defocus of 20 means 120; after a move of 10 it becomes 10. The average
// shifts by the same amount, so the aggregate is adjusted without a new sum.
void Region::applyDefocus(float delta) {
  for (int k = 0; k < std::min(tileTotal(), kMaxTiles); ++k) {
    PixelEngine::TileResult& tile = tiles[k].result;
    if ((tile.cell.flags & kResultValid) != 0) tile.cell.defocus -= delta;
    if ((tile.map.flags & kResultValid) != 0) tile.map.defocus -= delta;
  }
  if ((result.flags & kResultValid) != 0) result.defocus -= delta;
}

void Region::clearHistory() {
  result = {};
  flare = 0;
  for (Tile& tile : tiles) {
    // The core flag is saved because only set computes it, and the scores go to -1 because the 0
    // left by Tile{} would read as a real score.
    const uint8_t core = tile.inCore;
    tile = Tile{};
    tile.focusScore = -1;
    tile.rankScore = -1;
    tile.inCore = core;
  }
  std::fill(std::begin(sorted), std::end(sorted), nullptr);
}

void Region::activate() {
  // The scene calls this on every placement, so an already active region must keep its history and
  // age.
  if (active != 0) return;
  active = 1;
  age = UINT32_MAX;
  clearHistory();
}

void Region::ageOneFrame() {
  // Wrapping to 0 would move a region that should be measured first to the end of the queue.
  if (age != UINT32_MAX) ++age;
}

void Region::info(size_t channel) const {
  // Summed afresh from the tiles, because set can clear tiles without recomputing the aggregate.
  uint64_t weight = 0, support = 0;
  for (int k = 0; k < std::min(tileTotal(), kMaxTiles); ++k) {
    const Result& cell = tiles[k].result.cell;
    if ((cell.flags & kResultValid) == 0) continue;
    weight += cell.weight;
    support += cell.support;
  }
  CLogger::Print(
      "CH%zu REGION%d    %-9s [RECT %04d x %04d @ (%04d, %04d)] [TILES %02d x %02d, %04d x %04d "
      "px] [COUNT %8d, CONF %12d]\n",
      channel, index, RoiTypeName(roiType), tileRect.w, tileRect.h, tileRect.x, tileRect.y,
      tileCount.x, tileCount.y, tileSize.x, tileSize.y, static_cast<int>(weight),
      static_cast<int>(support));
}

}  // namespace PDAF
