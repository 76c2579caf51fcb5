// The tile layout of one object on one level. Tiles step by the nominal tile size but are measured
// at the next power of two, centred on their nominal places, so neighbours overlap when the nominal
// size is not a power of two. Starts are clamped into the level; a processed tile larger than the
// level starts at 0 and the measurement fills what lies outside the level with 0.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "q6isp/filters/Algorithm/BlurM/BlurM.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

constexpr double kLargestTile = 256;

/// The next power of two of an even nominal size, at most 256.
double ProcessedSize(double nominal) {
  return std::min(std::pow(2.0, std::ceil(std::log(nominal) / std::log(2.0))), kLargestTile);
}

/// Tile starts from `start` - `adjust` by `nominal` while they lie before `end` + `adjust`, at most
/// `grid` of them; returns the count.
int32_t LayOut(double start, double end, double adjust, double nominal, double grid,
               double* starts) {
  int32_t count = 0;
  double position = std::trunc(start - adjust);
  while (position <= end + adjust &&
         count < static_cast<int32_t>(wire::BlurM::kMaxTilesPerObject)) {
    starts[count] = position;
    ++count;
    if (count == grid) break;
    position = std::trunc(position + nominal);
  }
  return count;
}

void ClampInto(double extent, double processed, int32_t count, double* starts) {
  for (int32_t i = 0; i < count; ++i) {
    if (starts[i] < 0) starts[i] = 0;
    if (starts[i] + processed > extent) starts[i] = std::max(extent - processed, 0.0);
  }
}

/// From the first tile's start to the last tile's end, plus one; 0 without tiles.
double Span(const double* starts, int32_t count, double processed) {
  return count == 0 ? 0 : starts[count - 1] + processed - starts[0] + 1;
}

}  // namespace

void createROI(double levelWidth, double levelHeight, double startX, double startY, double endX,
               double endY, double gridWidth, double gridHeight, TileLayout& tiles, uint8_t log) {
  tiles.subWinWidth -= std::fmod(tiles.subWinWidth, 2.0);
  tiles.subWinHeight -= std::fmod(tiles.subWinHeight, 2.0);
  tiles.subWinWidthNearestPow2 = ProcessedSize(tiles.subWinWidth);
  tiles.subWinHeightNearestPow2 = ProcessedSize(tiles.subWinHeight);
  const double adjustX = (tiles.subWinWidthNearestPow2 - tiles.subWinWidth) * 0.5;
  const double adjustY = (tiles.subWinHeightNearestPow2 - tiles.subWinHeight) * 0.5;

  tiles.tileNumX = LayOut(startX, endX, adjustX, tiles.subWinWidth, gridWidth, tiles.tileStartX);
  tiles.tileNumY = LayOut(startY, endY, adjustY, tiles.subWinHeight, gridHeight, tiles.tileStartY);
  ClampInto(levelWidth, tiles.subWinWidthNearestPow2, tiles.tileNumX, tiles.tileStartX);
  ClampInto(levelHeight, tiles.subWinHeightNearestPow2, tiles.tileNumY, tiles.tileStartY);

  if (Printing(log)) {
    CLogger::Print("BlurM: AFTile_subWinWidth = %f\n", tiles.subWinWidth);
    CLogger::Print("BlurM: AFTile_subWinHeight = %f\n", tiles.subWinHeight);
    CLogger::Print("BlurM: AFTile_subWinWidthNearestPow2 = %f\n", tiles.subWinWidthNearestPow2);
    CLogger::Print("BlurM: AFTile_subWinHeightNearestPow2 = %f\n", tiles.subWinHeightNearestPow2);
    CLogger::Print("BlurM: AFTile_superWidthPow2Adjust = %f\n", adjustX);
    CLogger::Print("BlurM: AFTile_superHeightPow2Adjust = %f\n", adjustY);
    CLogger::Print("BlurM: AFTile_superWidthAdjust = %f\n",
                   Span(tiles.tileStartX, tiles.tileNumX, tiles.subWinWidthNearestPow2));
    CLogger::Print("BlurM: AFTile_superHeightAdjust = %f\n",
                   Span(tiles.tileStartY, tiles.tileNumY, tiles.subWinHeightNearestPow2));
  }
}

}  // namespace q6isp::BlurM
