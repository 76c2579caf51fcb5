// The steps of the preparation, over one level record: regions (objects.cpp), edge thresholds
// (thresholds.cpp) and their prints (prepare_print.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/BlurM/BlurM.h"

namespace q6isp::BlurM {

using wire::BlurM::kDefault;
using wire::BlurM::kFace;
using wire::BlurM::kOther;
using wire::BlurM::kTouch;

/// A pyramid level's size in pixels.
struct Extent {
  uint32_t width;
  uint32_t height;
};

/// An object's region on a level and its nominal tile; all 0 when the object is not measured.
struct Region {
  bool valid = false;
  double startX = 0, startY = 0, endX = 0, endY = 0;
  double width = 0, height = 0;
  double tileWidth = 0, tileHeight = 0;
};

/// The lux-dependent edge threshold, slope x lux + offset.
struct ThresholdModel {
  float slope;
  float offset;
};

/// Only the default object valid, thresholds at the ceiling, the grids of objects 0 to 2.
void ResetObjects(LevelParams& record);
Region DefaultRegion(Extent level);
Region FaceRegion(const Context& context, Extent level);
Region TouchRegion(const Context& context, Extent level);
/// Writes the region and the object's validity; the tile fields of an invalid object stay.
void StoreRegion(LevelParams& record, uint32_t object, const Region& region);
/// Rounds the object's region and nominal tile to whole pixels, halves away from zero.
void RoundRegion(LevelParams& record, uint32_t object);
/// createROI over the object's fields.
void LayOutTiles(LevelParams& record, uint32_t object, Extent level, uint8_t log);

ThresholdModel ThresholdModelOf(uint16_t channel);
/// The object's edge threshold on this level, from the model, its tile area and the channel.
float EdgeThreshold(const Context& context, const LevelParams& record, uint32_t object);

void PrintObject(const Context& context, const LevelParams& record, size_t level, uint32_t object);

}  // namespace q6isp::BlurM
