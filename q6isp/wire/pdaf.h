// The phase-detection records that the host sees: its focus-now command as the channel controller
// hands it on, and the focus map that the frame metadata's focus-map section carries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// A host focus-now request. The focus filters keep a copy and report the one in force.
struct sCIspCmdVelmoChAFFocusNow {
  sCIspControllerCmdHdrCh head;  ///< Copied only.
  uint8_t usePDAF;               ///< Not 0: phase detection is the first focus method.
  uint8_t lockWhenDone;          ///< Not 0: lock when done, else continuous.
  uint8_t reserved14[2];
  Le<uint32_t> timeLimit;    ///< Of lock-when-done focusing, milliseconds.
  Le<uint32_t> objectMode;   ///< 2 or more: face, body and pet regions on.
  Le<uint32_t> focusMethod;  ///< 1 contrast one-shot, 2 contrast peak tracking, other none.
  Le<uint32_t> reserved28;   ///< Copied only.
  Le<int32_t> intentSelect;  ///< 0 photo, 1 and 2 video; other values leave the intent.
  uint8_t lensMotionSpeedHint;
  uint8_t reserved37[3];
  Le<uint32_t> commandTag;
};
static_assert(sizeof(sCIspCmdVelmoChAFFocusNow) == 44 &&
              offsetof(sCIspCmdVelmoChAFFocusNow, usePDAF) == 12 &&
              offsetof(sCIspCmdVelmoChAFFocusNow, timeLimit) == 16 &&
              offsetof(sCIspCmdVelmoChAFFocusNow, focusMethod) == 24 &&
              offsetof(sCIspCmdVelmoChAFFocusNow, intentSelect) == 32 &&
              offsetof(sCIspCmdVelmoChAFFocusNow, lensMotionSpeedHint) == 36 &&
              offsetof(sCIspCmdVelmoChAFFocusNow, commandTag) == 40);

/// Four 16-bit values: x, y, width, height.
struct FocusMapRect {
  Le<uint16_t> x;
  Le<uint16_t> y;
  Le<uint16_t> width;
  Le<uint16_t> height;
};
static_assert(sizeof(FocusMapRect) == 8);

/// One tile of the focus map.
struct FocusMapTile {
  Le<int16_t> defocus;  ///< Defocus × 256 / the defocus scale (× 256 for a zero scale).
  uint8_t firstCount;   ///< (count + 63) / 64.
  uint8_t secondCount;  ///< (count + 7) / 8.
  uint8_t flagBit5;     ///< Bit 5 of the tile's flag byte.
  uint8_t flagBit0;     ///< Bit 0 of the tile's flag byte.
  uint8_t flagHigh;     ///< The flag byte shifted right by 6.
  uint8_t confidence;   ///< Confidence × 800.
};
static_assert(sizeof(FocusMapTile) == 8);

/// Per-tile defocus of the last focus-map update. Rectangles are relative to the sensor area.
struct FocusMap {
  static constexpr size_t kMaxTiles = 512;

  uint8_t valid;  ///< 1 when the record holds a map.
  uint8_t reserved1[3];
  Le<uint32_t> frameIndex;  ///< Of the last update.
  Le<uint16_t> focusPos;    ///< Lens position of the last update.
  Le<uint16_t> sensorWidth;
  Le<uint16_t> sensorHeight;
  FocusMapRect readoutWindow;  ///< The frame's readout window.
  FocusMapRect tiledWindow;
  Le<uint16_t> tileWidth;
  Le<uint16_t> tileHeight;
  uint8_t tileColumns;
  uint8_t tileRows;
  uint8_t validSubset[4];         ///< Of the last update: x, y, width, height in tiles.
  Le<float> conversion;           ///< Of the last update.
  Le<float> defocusScale;         ///< Of the last update.
  FocusMapTile tiles[kMaxTiles];  ///< Row by row: row × columns + column.
};
static_assert(sizeof(FocusMap) == 4144 && offsetof(FocusMap, frameIndex) == 4 &&
              offsetof(FocusMap, focusPos) == 8 && offsetof(FocusMap, sensorWidth) == 10 &&
              offsetof(FocusMap, readoutWindow) == 14 && offsetof(FocusMap, tiledWindow) == 22 &&
              offsetof(FocusMap, tileWidth) == 30 && offsetof(FocusMap, tileColumns) == 34 &&
              offsetof(FocusMap, validSubset) == 36 && offsetof(FocusMap, conversion) == 40 &&
              offsetof(FocusMap, defocusScale) == 44 && offsetof(FocusMap, tiles) == 48);

}  // namespace q6isp::wire
