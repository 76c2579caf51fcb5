// One defocus estimate of the scene, as the focus controller and the debug records read it.
#pragma once

#include <cstdint>

namespace PDAF {

struct SceneDefocus {
  uint8_t roiType;     ///< The `RoiType` the estimate stands for.
  int32_t total;       ///< Tiles examined.
  int32_t totalValid;  ///< Valid tiles.
  int32_t totalConf;   ///< Confidence.
  float score;         ///< Percentile 0 to 100 of `defocus` among all tiles; the larger wins.
  /// Lens units; the in-focus position is the current position + defocus.
  float defocus;
  uint32_t flareLevel;  ///< Smoothed, 16 a flare level.
  uint8_t corrhisto;    ///< The temporal correlation histogram is concentrated.
};

}  // namespace PDAF
