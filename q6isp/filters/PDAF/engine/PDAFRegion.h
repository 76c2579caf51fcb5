// A focus region: one ROI tiled on the focus grid, at most 128 tiles. It keeps the latest
// pixel-engine result of each tile, hands out chunks of tiles to measure, stores the results back
// and finds the window of tiles that is most in focus. A scene holds three.
//
// Tiles are row-major, `tileCount.x` a row; slot 0 of a tile is the cell result, slot 1 the
// focus-map correlation result. A slot is valid when its flag bit 5 is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/PDAFFocusTuning.h"
#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF {

struct Sensor;
struct Update;
class Scene;

/// Flag bit 5 of a result slot.
inline constexpr uint8_t kResultValid = 0x20;
/// Flag bit 3: too little confidence, or invalid.
inline constexpr uint8_t kResultInvalid = 0x08;

class Region {
 public:
  static constexpr int kMaxTiles = 128;

  using Result = PixelEngine::TileResult::CellSlot;

  struct Tile {
    PixelEngine::TileResult result;
    float focusScore;  ///< -1: none.
    float rankScore;   ///< -1: none.
    uint8_t inCore;
  };

  Region();
  virtual ~Region() = default;

  void init(Scene* owner, int regionIndex);
  void deinit();
  /// Places and tiles the region; an empty clip rectangle tiles the whole sensor.
  void set(const Sensor& sensor, const Rect& clip, const Rect& roiRect, uint8_t type);
  void unset();
  void setSensorClipRect(const Sensor& sensor, const Rect& clip);
  /// The next chunk of tiles for `budget` tiles (below 1: all columns); the age restarts.
  Rect getNextChunk(const FocusTuning::Engine& engine, int budget);
  Rect getSensorRectForTiles(const Rect& tiles) const;
  /// Stores a measured chunk and recomputes the aggregate.
  void update(const Update& update, uint32_t debugMask);
  /// Appends to `flare` the gain errors of the tiles outside `tiles`, up to 128 samples.
  void setGainErrorsOutsideRect(const Rect& tiles, PixelEngine::Output::Flare& flare) const;
  /// Compensates a lens move of `delta` in every valid defocus.
  void applyDefocus(float delta);
  void findMostInFocus(int& windowIndex, float& score, float& cost, Rect& window);
  void info(size_t channel) const;

  /// Forgets the measurements (aggregate, flare, tiles but their core flag, scores, ranking).
  void clearHistory();
  /// Placed by the scene: active, and measured first.
  void activate();
  /// One more frame without a chunk handed out, saturating.
  void ageOneFrame();

  bool isActive() const { return active != 0; }
  uint8_t roiTypeGet() const { return roiType; }
  int tileTotal() const { return tileCount.x * tileCount.y; }
  const Rect& roiGet() const { return roi; }
  const Rect& clipRectGet() const { return clipRect; }
  const Rect& tileRectGet() const { return tileRect; }
  const Vector2& tileSizeGet() const { return tileSize; }
  const Vector2& tileCountGet() const { return tileCount; }
  uint32_t ageGet() const { return age; }
  const Result& resultGet() const { return result; }
  uint32_t flareGet() const { return flare; }
  const Tile& tileGet(int tile) const { return tiles[tile]; }
  int indexGet() const { return index; }

 private:
  void ClearTilesFrom(int first);
  void MarkCore(const FocusTuning& tuning);
  void Aggregate();
  void RankTiles(int count);

  Scene* scene = nullptr;
  int32_t initialised = 0;
  int32_t index = -1;
  uint8_t roiType = NOTSET;
  uint8_t active = 0;
  uint32_t age = UINT32_MAX;
  Rect roi{};
  Rect clipRect{};
  Rect tileRect{};
  Vector2 tileSize{};
  Vector2 tileCount{};
  int32_t chunkCursor = 0;
  Result result{};
  uint32_t flare = 0;
  Tile tiles[kMaxTiles]{};
  Tile* sorted[kMaxTiles]{};
};

}  // namespace PDAF
