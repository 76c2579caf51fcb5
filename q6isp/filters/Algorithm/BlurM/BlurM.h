// The blur metric of a frame: how sharp the scene is, tile by tile, inside up to three focus
// objects (the centre region, a face, a touch region), from the frame's luma pyramid. It follows
// the Haar-wavelet edge-type analysis with two transform levels on 16-bit integer samples, edge
// thresholds that adapt to each tile's noise, a lux- and channel-dependent threshold for the edge
// classes, and two sharpness numbers of its own per tile.
//
// Everything lives in one context record: the filter fills its header, Prepare lays out regions,
// tiles and thresholds, and Process (here, or the host on the same record) measures and writes the
// output block. Nothing is allocated: the work arrays are the context's own.
#pragma once

#include <cstdint>

#include "q6isp/wire/blur_metric.h"

namespace q6isp::BlurM {

using wire::sBlurMOutput;
using wire::BlurM::Context;
using wire::BlurM::LevelParams;

/// The object names that the prints use; index 3 and above print as "OTHER".
const char* ObjectName(uint32_t object);

/// Fills version, result, the level records, the level in use, the threshold model and the copies
/// of the header, from the header and the input descriptions.
void Prepare(Context* context);

/// Measures the objects of the level in use on the three pyramid levels (8-bit luma rows at each
/// level's stride) and writes the output block; `result` 0. A context of another version is left
/// as it is but for `result` 1.
void Process(Context* context, const uint8_t* const levels[wire::BlurM::kLevels]);

/// One object's tiles on one level, as createROI reads and writes them.
struct TileLayout {
  double subWinWidth;  ///< Nominal tile size: read, and written back made even.
  double subWinHeight;
  int32_t tileNumX = 0;  ///< Columns and rows laid out.
  int32_t tileNumY = 0;
  double subWinWidthNearestPow2 = 0;  ///< Processed tile size.
  double subWinHeightNearestPow2 = 0;
  double tileStartX[wire::BlurM::kMaxTilesPerObject] = {};
  double tileStartY[wire::BlurM::kMaxTilesPerObject] = {};
};

/// Lays out one object's tiles on a level of `levelWidth` x `levelHeight`: nominal sizes made even,
/// processed sizes the next power of two (at most 256), tiles stepping by the nominal size but
/// centred on their nominal places at the processed size, and clamped into the level.
void createROI(double levelWidth, double levelHeight, double startX, double startY, double endX,
               double endY, double gridWidth, double gridHeight, TileLayout& tiles, uint8_t log);

}  // namespace q6isp::BlurM
