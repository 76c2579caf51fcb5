// The focus objects on one level: the centre region (0.55 of the width by 0.44 of the height, in
// single precision), the face of window 0 and the touch region of windows 0 to 15 (both from the
// windows' thousandths in whole pixels), and their tile layout.
#include <cmath>
#include <cstdint>

#include "q6isp/filters/Algorithm/BlurM/BlurM.h"
#include "q6isp/filters/Algorithm/BlurM/prepare_steps.h"

namespace q6isp::BlurM {
namespace {

// The grids go with the nominal tile sizes set below: fifths and thirds in DefaultRegion, the
// whole region in FaceRegion, quarters in TouchRegion. Change both together.
constexpr double kGrid[3][2] = {{5, 3}, {1, 1}, {4, 4}};  ///< Columns, rows of objects 0 to 2.
// The starting threshold of an object. PrepareLevel replaces it for valid objects, so an object
// that is not measured keeps 30.
constexpr float kThresholdCeiling = 30.0F;
// The centre region's share of the level, and the margin on each side being half the rest.
constexpr float kDefaultWidth = 0.55F;
constexpr float kDefaultHeight = 0.44F;
// This is 1 - 0.55, as the next constant is 1 - 0.44. If a share changes without its partner, the
// region is no longer centred.
constexpr float kDefaultLeft = 0.45F;
constexpr float kDefaultTop = 0.56F;
// A face of exactly this area, such as 256 x 256, is still measured.
constexpr uint64_t kLargestFace = 65536;  ///< Pixels.
// Indexed by object number, so the order must follow kDefault, kFace, kTouch.
constexpr const char* kNames[] = {"DEFAULT", "FD", "TTF"};

/// The window edge at `thousandths` of `extent`, truncated.
uint32_t Scaled(uint32_t thousandths, uint32_t extent) { return thousandths * extent / 1000; }

// The size is the difference of the truncated edges, so it always agrees with them. On a level 100
// pixels wide, a window at 105 thousandths and 105 wide runs from 10 to 21 and is 11 pixels wide,
// although its own width would truncate to 10. The nominal tile stays 0 until the caller sets it.
Region WholePixels(uint32_t startX, uint32_t startY, uint32_t endX, uint32_t endY) {
  Region region{.valid = true,
                .startX = static_cast<double>(startX),
                .startY = static_cast<double>(startY),
                .endX = static_cast<double>(endX),
                .endY = static_cast<double>(endY)};
  region.width = static_cast<double>(endX - startX);
  region.height = static_cast<double>(endY - startY);
  return region;
}

// The value passes through single precision before it is rounded, which can tip a near half:
// 2.4999999999 becomes 2.5F and rounds to 3.
double Rounded(double value) { return std::round(static_cast<float>(value)); }

}  // namespace

const char* ObjectName(uint32_t object) { return object < kOther ? kNames[object] : "OTHER"; }

// Validity and threshold are reset for every object, but the grids just for those below kOther,
// the ones that have an entry in kGrid.
void ResetObjects(LevelParams& record) {
  for (uint32_t k = 0; k < wire::BlurM::kObjects; ++k) {
    record.objectValid[k] = k == kDefault ? 1 : 0;
    record.blurTh[k] = kThresholdCeiling;
  }
  for (uint32_t k = 0; k < kOther; ++k) {
    record.tileGridWidth[k] = kGrid[k][0];
    record.tileGridHeight[k] = kGrid[k][1];
  }
}

// On a 1000 x 500 level the region runs from about 225 to 775 across and 140 to 360 down, with
// nominal tiles of about 110 x 73.3. The fractions stay until RoundRegion.
Region DefaultRegion(Extent level) {
  const auto width = static_cast<float>(level.width);
  const auto height = static_cast<float>(level.height);
  const float startX = width * kDefaultLeft * 0.5F;
  const float endX = startX + width * kDefaultWidth;
  const float startY = height * kDefaultTop * 0.5F;
  const float endY = startY + height * kDefaultHeight;
  const float regionWidth = endX - startX;
  const float regionHeight = endY - startY;
  return {.valid = true,
          .startX = startX,
          .startY = startY,
          .endX = endX,
          .endY = endY,
          .width = regionWidth,
          .height = regionHeight,
          .tileWidth = regionWidth / 5.0F,
          .tileHeight = regionHeight / 3.0F};
}

Region FaceRegion(const Context& context, Extent level) {
  if (context.isFD == 0) return {};
  const uint32_t x = context.sx[0];
  const uint32_t y = context.sy[0];
  Region region =
      WholePixels(Scaled(x, level.width), Scaled(y, level.height),
                  Scaled(x + context.w[0], level.width), Scaled(y + context.h[0], level.height));
  // The limit applies to pixels on this level, so a face can be refused on a fine level and
  // measured on a coarser one: 300 x 220 is 66000 and refused, while 150 x 110 passes.
  const auto area = static_cast<uint64_t>(region.width) * static_cast<uint64_t>(region.height);
  if (area > kLargestFace) return {};
  region.tileWidth = region.width;
  region.tileHeight = region.height;
  return region;
}

// Spans from the top left corner of window 0 to the bottom right corner of the last window. The
// windows between are not read, so the region relies on the first and last being opposite corners.
Region TouchRegion(const Context& context, Extent level) {
  if (context.isTTF == 0) return {};
  constexpr size_t kLast = wire::BlurM::kWindows - 1;
  Region region =
      WholePixels(Scaled(context.sx[0], level.width), Scaled(context.sy[0], level.height),
                  Scaled(context.sx[kLast] + context.w[kLast], level.width),
                  Scaled(context.sy[kLast] + context.h[kLast], level.height));
  region.tileWidth = region.width * 0.25;
  region.tileHeight = region.height * 0.25;
  return region;
}

// An invalid region arrives as zeros, so its edges and nominal tile are overwritten with 0. Tile
// counts, starts and power-of-two sizes are not touched here and may be left from an earlier
// frame; check objectValid before reading them.
void StoreRegion(LevelParams& record, uint32_t object, const Region& region) {
  record.objectValid[object] = region.valid ? 1 : 0;
  record.roiStartX[object] = region.startX;
  record.roiStartY[object] = region.startY;
  record.roiEndX[object] = region.endX;
  record.roiEndY[object] = region.endY;
  record.roiWidth[object] = region.width;
  record.roiHeight[object] = region.height;
  record.AFTile_subWinWidth[object] = region.tileWidth;
  record.AFTile_subWinHeight[object] = region.tileHeight;
}

// The eight fields are rounded one by one, so the width may differ from end minus start: edges of
// 0.4 and 10.6 become 0 and 11, while the width of 10.2 becomes 10.
void RoundRegion(LevelParams& record, uint32_t k) {
  for (auto* field : {&record.roiStartX[k], &record.roiStartY[k], &record.roiWidth[k],
                      &record.roiHeight[k], &record.roiEndX[k], &record.roiEndY[k],
                      &record.AFTile_subWinWidth[k], &record.AFTile_subWinHeight[k]}) {
    *field = Rounded(*field);
  }
}

// Must follow RoundRegion, as createROI gets the edges and nominal tile from the record. The tile
// size goes in through `tiles` and is stored back afterwards with the rest of the layout.
void LayOutTiles(LevelParams& record, uint32_t k, Extent level, uint8_t log) {
  TileLayout tiles{.subWinWidth = record.AFTile_subWinWidth[k],
                   .subWinHeight = record.AFTile_subWinHeight[k]};
  createROI(level.width, level.height, record.roiStartX[k], record.roiStartY[k], record.roiEndX[k],
            record.roiEndY[k], record.tileGridWidth[k], record.tileGridHeight[k], tiles, log);
  record.AFTile_subWinWidth[k] = tiles.subWinWidth;
  record.AFTile_subWinHeight[k] = tiles.subWinHeight;
  record.AFTile_TileNumX[k] = tiles.tileNumX;
  record.AFTile_TileNumY[k] = tiles.tileNumY;
  record.AFTile_subWinWidthNearestPow2[k] = tiles.subWinWidthNearestPow2;
  record.AFTile_subWinHeightNearestPow2[k] = tiles.subWinHeightNearestPow2;
  // Entries past the count keep their old contents, so readers must stop at AFTile_TileNumX and
  // AFTile_TileNumY.
  for (int32_t i = 0; i < tiles.tileNumX; ++i) {
    record.tiles[k].AFTile_TileStartX[i] = tiles.tileStartX[i];
  }
  for (int32_t j = 0; j < tiles.tileNumY; ++j) {
    record.tiles[k].AFTile_TileStartY[j] = tiles.tileStartY[j];
  }
}

}  // namespace q6isp::BlurM
