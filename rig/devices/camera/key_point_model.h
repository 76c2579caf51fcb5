// What the key-point detector of the resize and key-point block (data source 18) finds in a
// picture of 16-bit samples, as its registers say.
//
// Registers, by the detector's base 0x80020, as the operation's configuration record fills them:
//  - 0x80000: source width (bits 0-12) and height (16-28), record +4 and +8;
//  - 0x80020 bit 0: the detector's bypass (mode word A bit 0, record +60);
//  - 0x80034, 0x80038: origin (x bits 0-10, y 16-27) and size (width 0-8, height 16-25) of each
//    tile of the 5 x 5 threshold grid, record +68 to +74;
//  - 0x8003C + 20c + 4r: the threshold of tile row r, column c (bits 0-15), record +76 + 2(5c + r);
//  - 0x8011C, 0x80120, 0x80124: origin (x 0-10, y 16-27), size (width 0-11, height 16-28) and
//    counts (across 0-6, down 8-14) of the cell grid, record +140 to +150.
// The response of a sample is |4 I - the four neighbours| (the edges clamped). In each cell, in
// cell raster order, the largest response (the first in raster order among equals) is a key point
// when it exceeds the threshold of the tile that holds it (tiles counted from the tile origin,
// those beyond the grid belonging to its last row or column). A key point is the word
// x | y << 11.
//
// Results (synthetic beyond the count): 0x80118 the number of key points, 0x800A0 + 4(5c + r) the
// key points of tile row r, column c, 0x80104 the sum of their responses.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/board/storage.h"
#include "rig/devices/camera/offline_dma.h"

namespace rig::camera {

struct KeyPointSettings {
  struct Grid {
    uint32_t originX, originY;
    uint32_t width, height;  ///< Of one tile or cell.
  };
  uint32_t width, height;
  bool bypassed;
  Grid tiles;
  std::array<uint32_t, 25> thresholds;  ///< Register order: tile (row r, column c) at 5c + r.
  Grid cells;
  uint32_t cellsAcross, cellsDown;

  static KeyPointSettings FromBank(const Storage& bank);
};

struct KeyPoints {
  std::vector<uint32_t> words;       ///< In cell raster order.
  std::array<uint32_t, 25> perTile;  ///< Register order, as the thresholds.
  uint32_t responseSum;              ///< Mod 2^32.
};

/// The key points of `image`, a picture of 16-bit samples of the settings' size.
KeyPoints DetectKeyPoints(const KeyPointSettings& settings, const Picture& image);

/// Writes the results into the bank's result registers.
void StoreKeyPointResults(Storage& bank, const KeyPoints& points);

}  // namespace rig::camera
