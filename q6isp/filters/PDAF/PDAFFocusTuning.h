// A sensor's phase-detection focus tuning: constant, carried in its descriptor, read by the channel
// (power), the pixel-engine set-up and the chunk planning (engine), the region code (ROI limits and
// objects) and the focus controller (control). Tables indexed by intent hold VIDEO, then PHOTO.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFGrid.h"

namespace PDAF {

/// 0 VIDEO, 1 PHOTO.
inline constexpr int kIntentCount = 2;
/// Object categories: 0 face, 1 human body, 2 pet, 3 saliency.
inline constexpr int kObjectCategoryCount = 4;

/// How cell results are blended; the set-up scales a copy of it per update.
struct BlendModel {
  uint8_t enable;
  uint8_t highGainVeto;  ///< Overwritten by the set-up.
  uint8_t reserved[2];
  CurvePoint confidenceCurve[8];
  CurvePoint nearerCurve[8];
  CurvePoint fartherCurve[8];
};
static_assert(sizeof(BlendModel) == 196 && offsetof(BlendModel, confidenceCurve) == 4);

struct FocusTuning {
  /// One ROI mode: 0 normal, 1 the AFE vertical mode.
  struct RoiMode {
    uint32_t maxWidth;   ///< Largest processing rectangle; 0 = no limit.
    uint32_t maxHeight;  ///< 0 = no limit.
    uint32_t margin;     ///< Kept around ROIs on an axis that has a limit.
  };

  struct Engine {
    int32_t poolWindow[2];  ///< Pooling side in tiles, unit 0 and unit 1.
    BlendModel blendModel;
    CurvePoint confidenceScaleCurve[8];  ///< Total gain → scale of the confidence curve.
    CurvePoint fartherScaleCurve[8];     ///< Total gain → scale of the farther curve.
    float vetoGain;                      ///< Total gain from which the focus map vetoes; 0 never.
    int8_t focusMapTests;                ///< > 0: saturation, curve and record tests on.
    uint8_t focusMapAllowed;
    int16_t focusMapWindow;  ///< Side in tiles of the focus-map merge window.
  };

  struct Power {
    struct Level {
      float motionThreshold;  ///< Lens motion, lens units.
      uint16_t chunkSize;     ///< Tiles an update.
      uint8_t highPower;
    };
    uint8_t enable;
    uint8_t workloadLimit;
    uint8_t levelCount;  ///< At most 5.
    Level levels[5];
    uint16_t lowLightLimit;  ///< 8.8 on the scene level; 0 = none.
    float gainLimit;         ///< On the total gain; 0 = none.
    Level lowLightLevel;     ///< Its threshold is not read.
  };

  /// Constraints on the objects of one category for one intent.
  struct Object {
    static constexpr int32_t kNever = 0x7FFFFFFF;  ///< `minArea`: never use this category.

    int32_t minArea;         ///< Smallest visible area, pixels².
    uint8_t addDefaultRoi;   ///< A leading object of this category adds the default ROI.
    uint8_t sizeCheck;       ///< Apply the size constraint.
    uint8_t referenceScale;  ///< Reference rectangle in 1/128 of the visible one.
    CurvePoint minSizeCurve[4];
    uint8_t minOverlap;  ///< In 1/256 of the object's area.
    uint8_t relief;      ///< Both thresholds × (256 − relief) / 256.
  };

  struct Control {
    CurvePoint passThrough[8];  ///< Copied unchanged into the output's `control`.
    uint8_t speedFromGain;      ///< 0: speed over the scene level, else over the total gain.
    CurvePoint speedPoints[8];
    CurvePoint curveDPoints[8];  ///< `curveD` over the whole part of the scene level.
    int16_t curveC;              ///< The output's `curveC`, and the floor of `curveD`.
    uint16_t controlWord;
  };

  int32_t minTileWidth;
  int32_t minTileHeight;
  Vector2 defaultRoiMinSize;
  Vector2 defaultRoiMaxSize;  ///< 0 = no limit.
  int32_t coreMaxWidth;       ///< 0 = no limit.
  int32_t coreMaxHeight;
  RoiMode roiModes[2];
  Engine engine;
  Power power[kIntentCount];
  Object objectTuning[kObjectCategoryCount][kIntentCount];
  Control control[kIntentCount];
  Control tapControl[kIntentCount];
};
static_assert(sizeof(FocusTuning::Engine) == 340 &&
              offsetof(FocusTuning::Engine, vetoGain) == 332 &&
              offsetof(FocusTuning::Engine, focusMapWindow) == 338);
static_assert(sizeof(FocusTuning::Power) == 60 && offsetof(FocusTuning::Power, gainLimit) == 48);
static_assert(sizeof(FocusTuning::Object) == 44 && offsetof(FocusTuning::Object, relief) == 41);
static_assert(sizeof(FocusTuning::Control) == 200 && offsetof(FocusTuning::Control, curveC) == 196);
static_assert(offsetof(FocusTuning, engine) == 56 && offsetof(FocusTuning, power) == 396 &&
              offsetof(FocusTuning, objectTuning) == 516 && offsetof(FocusTuning, control) == 868 &&
              sizeof(FocusTuning) == 1668);

}  // namespace PDAF
