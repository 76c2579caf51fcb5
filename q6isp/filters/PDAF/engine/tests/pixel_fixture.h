// A chunk of 16 x 8 tiles of 96 x 96 pixels (kind 1: 36,864 phase samples) on the focus layout of
// the IMX343 descriptor (id 0), with the AFE records that the rig's site encoder gives for a
// scene: the expected defocus of each tile is the scene's, never the engine's.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "q6isp/filters/PDAF/engine/PixelEngineSetup.h"
#include "rig/devices/camera/afe_site_encoding.h"
#include "rig/devices/camera/afe_unit.h"

namespace pixel_test {

inline constexpr int32_t kTile = 96, kTilesX = 16, kTilesY = 8;
inline constexpr int32_t kCropX = 18 + 8 * 100, kCropY = 18 + 8 * 100;
inline constexpr float kConversion[4] = {0.3f, 2.5f, 3.4f, 1.0f};

/// Descriptor 0's geometry and conversion; its tuning pools each unit-0 cell by itself.
inline const PDAF::SensorDescr& Descriptor() {
  static const std::unique_ptr<PDAF::SensorDescr> descr = [] {
    auto d = std::make_unique<PDAF::SensorDescr>();
    std::memset(d.get(), 0, sizeof(*d));
    d->sizeX = 4224, d->sizeY = 3024;
    d->focusLayout.count = 4;
    d->focusLayout.areas[0] = {PDAF::H0, {18, 19, 262, 374, 16, 8}};
    d->focusLayout.areas[1] = {PDAF::H1, {26, 19, 262, 374, 16, 8}};
    d->focusLayout.areas[2] = {PDAF::V0, {22, 23, 524, 187, 8, 16}};
    d->focusLayout.areas[3] = {PDAF::V1, {22, 31, 524, 187, 8, 16}};
    d->focusGrid = {18, 18, 524, 374, 8, 8};
    d->pixelsPerCell = 2;
    d->patternKind = 1;
    std::memcpy(d->conversion, kConversion, sizeof(kConversion));
    d->tuning.engine.poolWindow[0] = 1;
    d->tuning.engine.poolWindow[1] = 0;
    d->tuning.engine.focusMapWindow = 3;
    return d;
  }();
  return *descr;
}

inline PDAF::Sensor SensorOf(const PDAF::SensorDescr& descr) {
  return {&descr, nullptr, 0, 0, descr.sizeX, descr.sizeY, 1, 1, 1};
}

/// The rig's site layout of the descriptor.
inline rig::camera::PhaseLayout LayoutOf(const PDAF::SensorDescr& d) {
  rig::camera::PhaseLayout layout{.patternKind = static_cast<uint32_t>(d.patternKind),
                                  .gridOriginX = static_cast<uint32_t>(d.focusGrid.originX),
                                  .gridOriginY = static_cast<uint32_t>(d.focusGrid.originY),
                                  .gridStepX = static_cast<uint32_t>(d.focusGrid.stepX),
                                  .gridStepY = static_cast<uint32_t>(d.focusGrid.stepY)};
  for (int32_t i = 0; i < d.focusLayout.count; ++i) {
    const PDAF::FocusLayout::Area& a = d.focusLayout.areas[i];
    layout.areas.push_back(
        {static_cast<uint8_t>(a.phase), static_cast<uint32_t>(a.grid.originX),
         static_cast<uint32_t>(a.grid.originY), static_cast<uint32_t>(a.grid.countX),
         static_cast<uint32_t>(a.grid.countY), static_cast<uint32_t>(a.grid.stepX),
         static_cast<uint32_t>(a.grid.stepY)});
  }
  return layout;
}

/// The records an AFE unit writes for `window`, laid out as the unit model lays them out.
inline std::vector<uint16_t> AfePlane(const rig::camera::PhaseLayout& layout,
                                      const PDAF::Rect& window,
                                      const rig::camera::AfeUnits::SiteRecord& record) {
  const uint32_t columns = window.w / layout.gridStepX, rows = window.h / layout.gridStepY;
  std::vector<uint16_t> plane(size_t{columns} * rows * 2 * 4, 0);
  for (const rig::camera::PhaseArea& area : layout.areas) {
    const bool vertical = area.phase >= 2;
    for (uint32_t j = 0; j < area.countY; ++j) {
      for (uint32_t i = 0; i < area.countX; ++i) {
        rig::camera::PhaseSite site{.x = area.originX + i * area.stepX,
                                    .y = area.originY + j * area.stepY,
                                    .phase = area.phase};
        if (site.x < uint32_t(window.x) || site.y < uint32_t(window.y)) continue;
        site.cellColumn = (site.x - window.x) / layout.gridStepX;
        site.cellRow = (site.y - window.y) / layout.gridStepY;
        if (site.cellColumn >= columns || site.cellRow >= rows) continue;
        const size_t slot = size_t{rig::camera::AfeUnits::PlaneRow(layout.patternKind, rows,
                                                                   site.cellRow, vertical)} *
                                columns +
                            site.cellColumn;
        const rig::camera::PackedSiteRecord r = record(site);
        std::memcpy(&plane[slot * 4], &r, sizeof(r));
      }
    }
  }
  return plane;
}

/// A zeroed update whose header the channel would have filled for the chunk at the crop, the
/// lens at `lens`, with one AFE window over the crop.
inline std::unique_ptr<PDAF::Update> ChunkUpdate(uint16_t lens) {
  auto update = std::make_unique<PDAF::Update>();
  std::memset(update.get(), 0, sizeof(PDAF::Update));
  PDAF::Update& u = *update;
  u.tileRect = {kCropX, kCropY, kTile * kTilesX, kTile * kTilesY};
  u.chunkTilesX = kTilesX, u.chunkTilesY = kTilesY;
  u.regionTileRect = u.tileRect;
  u.tileWidth = kTile, u.tileHeight = kTile;
  u.regionTilesX = kTilesX, u.regionTilesY = kTilesY;
  u.frame.focusPos = lens;
  u.frame.noiseA = 1, u.frame.noiseB = 1, u.frame.noiseC = 0.1f;
  u.frame.sensorGain = 1, u.frame.ispGain = 1;
  u.frame.lux = 400;
  u.frame.afe.windows[0] = u.tileRect;
  return update;
}

}  // namespace pixel_test
