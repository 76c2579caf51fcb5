// The measurement of one tile, inside the context's work area: two transform levels, their edge
// maps thresholded by the noise of their diagonal bands, the level-1 maxima over 2 x 2 squares,
// the two sharpness numbers and the edge classes.
#pragma once

#include <cstdint>

#include "q6isp/filters/Algorithm/BlurM/BlurM.h"

namespace q6isp::BlurM {

/// The work arrays at their places in the context.
struct WorkArea {
  explicit WorkArea(Context& context);

  int16_t* lowScratch;
  int16_t* deviations;
  int16_t* windowScratch;
  int16_t* highScratch;
  uint8_t* tile8;
  int16_t* tile16;
  int16_t* level1[4];  ///< a, h, v, d.
  int16_t* emap1;
  int16_t* emap1Thresholded;
  int16_t* emax1;
  int16_t* level2[4];
  int16_t* emap2;
  int16_t* emax2;
};

struct TileScores {
  float sharpnessL1;
  float sharpnessL2;
  float blurConf;
  float blurExtent;
};

/// Measures the w x h tile that lies widened in `work.tile16`, with the object's edge threshold.
TileScores MeasureTile(const WorkArea& work, int w, int h, float threshold, uint8_t log);

}  // namespace q6isp::BlurM
