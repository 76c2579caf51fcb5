// The channel's focus map: a grid of at most 512 tiles of per-tile defocus over a fixed window of
// the sensor, measured in chunks with a cursor of its own. Old tiles stay and are corrected for
// the lens movement instead of being measured again.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/PDAFChannel.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/filters/PDAF/engine/PixelEngineSetup.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTask.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTaskPool.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/wire/pdaf_update.h"
#include "vrn/core/CLogger.h"

namespace PDAF {

namespace {

// Runs the focus map in two halves. For a frame that asks for the map, the first half lays a tile
// grid over the sensor, picks the next chunk and hands it to a pixel-engine task held in the
// focus-map slot, which admits one task at a time. The second half takes the finished update,
// shifts the stored tiles by the lens movement since the last one, and then writes the chunk's
// tiles over them. Both halves share focusMapEnabled and focusMap, and both drop a valid map when
// the feature is off.
constexpr char kLogSource[] = "channel";
constexpr size_t kUnsupportedLine = 1076;
constexpr int kMaxMapTiles = 512;

uint8_t Clamp8(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

// Gives the rectangle relative to the sensor's origin. Values saturate at 16 bits instead of
// wrapping, so a rectangle that starts left of the origin gets x = 0 with its width unchanged.
q6isp::wire::FocusMapRect Relative(const Rect& rect, const Sensor& sensor) {
  auto field = [](int64_t value) {
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 65535));
  };
  return {field(int64_t{rect.x} - sensor.x), field(int64_t{rect.y} - sensor.y), field(rect.w),
          field(rect.h)};
}

/// The map's tile of a focus-map update's tile result.
q6isp::wire::FocusMapTile MapTile(const PixelEngine::TileResult& tile, float factor) {
  const PixelEngine::TileResult::MapSlot& map = tile.map;
  q6isp::wire::FocusMapTile out{};
  // With a gain of 2 the factor is 128, so a defocus of 3 is stored as 384. Rounding and
  // saturation come before the narrowing cast, which would otherwise wrap a large value to the
  // wrong sign.
  out.defocus = static_cast<int16_t>(std::clamp<int64_t>(
      base::SaturateCast<int64_t>(std::round(map.defocus * factor)), -32768, 32767));
  // Counts in blocks of 64, rounded up, so 1 gives 1 and 65 gives 2; a nonzero count never turns
  // into 0. The next line does the same in blocks of 8.
  out.firstCount = Clamp8((int64_t{map.contrast} + 63) / 64);
  out.secondCount = Clamp8((int64_t{tile.cell.support} + 7) / 8);
  out.flagBit5 = (map.flags >> 5) & 1;
  out.flagBit0 = map.flags & 1;
  out.flagHigh = static_cast<uint8_t>(map.flags >> 6);
  // Thousandths are scaled by 0.8 and then cut to a byte: 250 gives 200, while 319 and above all
  // give 255.
  const float confidence = static_cast<float>(map.confidence) / 1000.0f;
  out.confidence = Clamp8(base::SaturateCast<int64_t>(std::nearbyint(confidence * 800.0f)));
  return out;
}

}  // namespace

// Returns 1 only when the task was started and has not finished here; 0 covers both a skipped
// frame and an update completed in this call.
int Channel::processFocusMap(const FrameInfo& frame, int mode, CBuffer** buffers,
                             PixelEngine::TaskPool& pool) {
  const SensorDescr* descr = sensor.descr;
  // The null test must come first. Every later use of descr relies on it too, since
  // focusMapEnabled can only be 1 when sized is true.
  const bool sized = descr != nullptr && descr->focusMapWidth >= 1 && descr->focusMapHeight >= 1;
  const Rect& window = frame.afe.processingWindow;
  const bool requested = frame.focusMapRequest != 0 && sized && window.w >= 1 && window.h >= 1;
  if (requested && focusMapSupported == 0) {
    CLogger::Error(vrn::prefix::kWarning, kLogSource, kUnsupportedLine,
                   "focus map enabled but not supported by this device\n");
  }
  focusMapEnabled = requested && focusMapSupported != 0 ? 1 : 0;
  if (focusMapEnabled == 0) {
    // Dropping the map makes a later restart begin with empty tiles instead of ones measured
    // before the pause.
    if (focusMap.valid != 0) focusMap = {};
    return 0;
  }
  // A busy slot or another vertical mode skips this frame only; the stored map stays as it is.
  if (tasks[kFocusMapSlot] != nullptr ||
      frame.afe.verticalMode != static_cast<uint32_t>(descr->focusMapVerticalMode)) {
    return 0;
  }
  PixelEngine::Task* task = pool.getTask(static_cast<unsigned>(channel), frame.frameNumber.get());
  if (task == nullptr) return 0;
  tasks[kFocusMapSlot] = task;
  Update& update = *task->update();
  std::memset(&update, 0, sizeof(update));
  update.frame = frame;

  // Centres the map's window on the sensor: 3000 columns on a sensor 4000 wide start 500 in. The
  // tiling then gets only the part inside the processing window.
  const Rect centred{sensor.x + (sensor.width - descr->focusMapWidth) / 2,
                     sensor.y + (sensor.height - descr->focusMapHeight) / 2, descr->focusMapWidth,
                     descr->focusMapHeight};
  Rect tiled{};
  Vector2 count{}, size{};
  GetTiling(sensor, window, Intersect(centred, window), kMaxMapTiles, tiled, count, size);
  if (count.x * count.y < 1) {
    // The slot has to be freed here, or the busy test above would turn away the frames that
    // follow.
    tasks[kFocusMapSlot] = nullptr;
    return 0;
  }
  // A positive setting is taken as it is, 0 means one tile's worth, and a negative one selects the
  // sensor description's maximum.
  const int workload = focusMapWorkload >= 1   ? focusMapWorkload
                       : focusMapWorkload == 0 ? 1
                                               : descr->focusMapMaxWorkload;
  const Rect chunk = GetNextChunk(descr->tuning.engine, count, workload, focusMapCursor[0]);
  const int32_t x = tiled.x + size.x * chunk.x;
  const int32_t y = tiled.y + size.y * chunk.y;
  // Cuts the chunk at the edge of the tiled area. With that edge at 1100, a chunk from 868 that is
  // 256 wide ends up 232 wide.
  const Rect pixels{x, y, std::min(x + chunk.w * size.x, tiled.x + tiled.w) - x,
                    std::min(y + chunk.h * size.y, tiled.y + tiled.h) - y};
  // The map is not one of the scene's regions, so the update carries no valid region index.
  update.regionIndex = UINT32_MAX;
  update.chunkTileX = static_cast<uint32_t>(chunk.x);
  update.chunkTileY = static_cast<uint32_t>(chunk.y);
  update.chunkTilesX = static_cast<uint32_t>(chunk.w);
  update.chunkTilesY = static_cast<uint32_t>(chunk.h);
  update.regionTileRect = tiled;
  update.tileWidth = static_cast<uint32_t>(size.x);
  update.tileHeight = static_cast<uint32_t>(size.y);
  update.regionTilesX = static_cast<uint32_t>(count.x);
  update.regionTilesY = static_cast<uint32_t>(count.y);
  update.tileRect = pixels;
  if ((logging & logging::kFrame) != 0) PrintFocusMapLine("FOCUSMAP-", frame, update);
  // Here and for the merge method, a negative setting defers to the sensor description.
  const bool correlation =
      focusMapCorrEnable >= 0 ? focusMapCorrEnable != 0 : descr->focusMapCorrEnable != 0;
  const unsigned char merge = focusMapMergeMethod >= 0
                                  ? static_cast<unsigned char>(focusMapMergeMethod & 0xFF)
                                  : descr->focusMapMergeMethod;
  UpdateSetup(sensor, static_cast<uint32_t>(mode), DEFAULT, correlation, merge, roiManager.miniMap,
              update);
  // On false the slot keeps the task, which blocks further focus-map chunks until it is released.
  if (!task->process(static_cast<unsigned>(mode), buffers)) return 1;
  FinishTask(kFocusMapSlot, update);
  return 0;
}

// Serves both halves; the tag with the trailing dash marks a chunk being submitted, the one
// without it a chunk already merged.
void Channel::PrintFocusMapLine(const char* tag, const FrameInfo& frame,
                                const Update& update) const {
  const Rect& tiled = update.regionTileRect;
  const Rect& pixels = update.tileRect;
  CLogger::Print(
      "PDAF:CH%zu %-10s #%08lld [%04dx%04d @ (%04d, %04d) : %02dx%02d, %03dx%03d px] [SUB "
      "%04dx%04d @ (%04d, %04d) : %02dx%02d @ (%02d, %02d)]\n",
      channel, tag, static_cast<long long>(frame.frameNumber.get()), tiled.w, tiled.h, tiled.x,
      tiled.y, static_cast<int>(update.regionTilesX), static_cast<int>(update.regionTilesY),
      static_cast<int>(update.tileWidth), static_cast<int>(update.tileHeight), pixels.w, pixels.h,
      pixels.x, pixels.y, static_cast<int>(update.chunkTilesX),
      static_cast<int>(update.chunkTilesY), static_cast<int>(update.chunkTileX),
      static_cast<int>(update.chunkTileY));
}

void Channel::processDoneFocusMap(const Update& update) {
  // An update that finishes after the map was turned off is discarded.
  if (sensor.descr == nullptr || focusMapEnabled == 0) {
    if (focusMap.valid != 0) focusMap = {};
    return;
  }
  const PixelEngine::Params& params = update.context.params;
  const float scale = params.defocusGain;
  // A gain of 0 is treated as 1, which avoids the division by zero.
  const float factor = scale == 0 ? 256.0f : 256.0f / scale;
  const int columns = static_cast<int>(update.regionTilesX);
  const int rows = static_cast<int>(update.regionTilesY);
  const int tiles = std::min(columns * rows, kMaxMapTiles);
  if (focusMap.valid != 0) {
    // Tiles past the current grid would be left over from a larger one.
    for (int k = tiles; k < kMaxMapTiles; ++k) focusMap.tiles[k] = {};
    // Must run before focusMap.focusPos is overwritten below. With a gain of 2, a move from 500 to
    // 510 gives a shift of 1280, and a stored defocus of 2000 becomes 720.
    const int32_t moved = int32_t{update.frame.focusPos} - int32_t{focusMap.focusPos.get()};
    if (moved != 0 && tiles > 0) {
      const int64_t shift =
          base::SaturateCast<int64_t>(std::round(factor * static_cast<float>(moved)));
      for (int k = 0; k < tiles; ++k) {
        const int64_t corrected = int64_t{focusMap.tiles[k].defocus.get()} - shift;
        focusMap.tiles[k].defocus =
            static_cast<int16_t>(std::clamp<int64_t>(corrected, -32768, 32767));
      }
    }
  } else {
    for (q6isp::wire::FocusMapTile& tile : focusMap.tiles) tile = {};
  }
  Rect src{}, dst{};
  // src counts tiles within the chunk, dst within the whole map.
  GetValidUpdateSubset(update, {columns, rows}, src, dst);
  focusMap.valid = 1;
  focusMap.frameIndex = update.frame.frameIndex;
  focusMap.focusPos = update.frame.focusPos;
  focusMap.sensorWidth = static_cast<uint16_t>(std::clamp(sensor.width, 0, 65535));
  focusMap.sensorHeight = static_cast<uint16_t>(std::clamp(sensor.height, 0, 65535));
  focusMap.readoutWindow = Relative(update.frame.pdRect, sensor);
  focusMap.tiledWindow = Relative(update.regionTileRect, sensor);
  focusMap.tileWidth = static_cast<uint16_t>(update.tileWidth);
  focusMap.tileHeight = static_cast<uint16_t>(update.tileHeight);
  focusMap.tileColumns = Clamp8(columns);
  focusMap.tileRows = Clamp8(rows);
  focusMap.validSubset[0] = Clamp8(dst.x);
  focusMap.validSubset[1] = Clamp8(dst.y);
  focusMap.validSubset[2] = Clamp8(dst.w);
  focusMap.validSubset[3] = Clamp8(dst.h);
  focusMap.conversion = params.shiftGain;
  focusMap.defocusScale = scale;
  const PixelEngine::Output& output = update.context.output;
  for (int r = 0; r < src.h; ++r) {
    for (int c = 0; c < src.w; ++c) {
      // With 8 chunk columns, 20 map columns, src at (0, 0) and dst at (4, 2), r = 1 and c = 3
      // read tile 11 and write tile 67.
      const int from = (src.y + r) * static_cast<int>(update.chunkTilesX) + src.x + c;
      const int to = (dst.y + r) * columns + dst.x + c;
      if (from < 0 || from >= 128 || to < 0 || to >= kMaxMapTiles) continue;
      // Fresh tiles need no lens correction: they were measured at the position just stored in
      // focusMap.focusPos.
      focusMap.tiles[to] = MapTile(output.tiles[from], factor);
    }
  }
  if ((logging & logging::kFrame) != 0) PrintFocusMapLine("FOCUSMAP", update.frame, update);
}

}  // namespace PDAF
