// SYNTHETIC CALIBRATION AND TUNING DATA of the phase-detection sensor descriptors. The module
// makers' per-phase gain-correction models and the sensors' focus tuning are not available here:
// every value below that the descriptors' documentation does not fix is chosen for the rig's
// scenes, not measured. Real data replaces this file without touching code.
//
// Fixed by the descriptors' documentation and kept here: the calibration distances, the power
// records (video and photo), the ROI-mode limits 2560 × 1920 and none. Chosen: the gain-correction
// surfaces, tile and ROI sizes, the engine's pooling and blend model, object constraints and the
// controller curves (blend weight 1, curveC 2, curveD 64, speed 0).
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/PDAFFocusTuning.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"

namespace PDAF::sensor_data {

/// Which parts of the gain-correction model a module type has.
enum class ModelFill { kNone, kDefocusOnly, kAll };

/// A smooth synthetic model: the OIS terms grow away from the centre along their axis, the
/// defocus term is a bowl.
constexpr SensorDescr::FocusModel FocusModelOf(ModelFill fill, int16_t calibrationDistance,
                                               int phase) {
  SensorDescr::FocusModel model{};
  model.calibrationDistance = calibrationDistance;
  if (fill == ModelFill::kNone || calibrationDistance == 0) return model;
  const int sign = phase % 2 == 0 ? 1 : -1;
  for (int r = 0; r < kLatticeSide; ++r) {
    for (int c = 0; c < kLatticeSide; ++c) {
      const int dx = c - kLatticeSide / 2, dy = r - kLatticeSide / 2;
      const int i = r * kLatticeSide + c;
      model.defocus[i] = static_cast<int16_t>(sign * (2048 - 12 * (dx * dx + dy * dy)));
      if (fill == ModelFill::kAll) {
        model.oisX[i] = static_cast<int16_t>(sign * 96 * dx);
        model.oisY[i] = static_cast<int16_t>(sign * 96 * dy);
      }
    }
  }
  return model;
}

constexpr FocusTuning::Power::Level Level(float threshold, uint16_t chunk, bool high) {
  return {threshold, chunk, static_cast<uint8_t>(high ? 1 : 0)};
}

/// The video and photo power records; the gain and low-light limits vary by sensor.
constexpr FocusTuning::Power VideoPower(float gainLimit) {
  return {.enable = 1,
          .workloadLimit = 16,
          .levelCount = 4,
          .levels = {Level(1.0F, 72, false),
                     Level(8.0F, 72, false),
                     Level(16.0F, 72, true),
                     Level(256.0F, 72, true),
                     {}},
          .lowLightLimit = 0,
          .gainLimit = gainLimit,
          .lowLightLevel = Level(0.0F, 56, true)};
}
constexpr FocusTuning::Power PhotoPower(uint16_t lowLightLimit) {
  return {.enable = 1,
          .workloadLimit = 22,
          .levelCount = 4,
          .levels = {Level(1.0F, 128, false),
                     Level(8.0F, 128, false),
                     Level(16.0F, 128, true),
                     Level(256.0F, 65535, true),
                     {}},
          .lowLightLimit = lowLightLimit,
          .gainLimit = 1.0F,
          .lowLightLevel = Level(0.0F, 72, true)};
}

/// Eight points of a flat curve over 0 to 255.
constexpr void Flat(CurvePoint (&curve)[8], float y) {
  for (int i = 0; i < 8; ++i) curve[i] = {static_cast<float>(i) * 255.0F / 7.0F, y};
}

constexpr FocusTuning::Control ControlOf() {
  FocusTuning::Control control{};
  Flat(control.passThrough, 1.0F);  // Blend weight 1.
  control.speedFromGain = 0;
  Flat(control.speedPoints, 0.0F);
  Flat(control.curveDPoints, 64.0F);
  control.curveC = 2;
  control.controlWord = 0;
  return control;
}

constexpr FocusTuning::Object ObjectOf(int32_t minArea) {
  FocusTuning::Object object{};
  object.minArea = minArea;
  object.addDefaultRoi = 0;
  object.sizeCheck = 1;
  object.referenceScale = 128;
  object.minSizeCurve[0] = {0.0F, 40.0F};
  object.minSizeCurve[1] = {500.0F, 60.0F};
  object.minSizeCurve[2] = {1000.0F, 80.0F};
  object.minSizeCurve[3] = {2000.0F, 100.0F};
  object.minOverlap = 128;
  object.relief = 0;
  return object;
}

/// The tuning of one sensor: the video gain limit and photo low-light limit are its own.
constexpr FocusTuning TuningOf(float videoGainLimit, uint16_t photoLowLightLimit,
                               bool focusMapAllowed) {
  FocusTuning tuning{};
  tuning.minTileWidth = 96;
  tuning.minTileHeight = 96;
  tuning.defaultRoiMinSize = {768, 576};
  tuning.defaultRoiMaxSize = {0, 0};
  tuning.coreMaxWidth = 0;
  tuning.coreMaxHeight = 0;
  tuning.roiModes[0] = {2560, 1920, 64};
  tuning.roiModes[1] = {0, 0, 64};
  tuning.engine.poolWindow[0] = 1;
  tuning.engine.poolWindow[1] = 1;
  tuning.engine.blendModel.enable = 0;
  Flat(tuning.engine.blendModel.confidenceCurve, 1.0F);
  Flat(tuning.engine.blendModel.nearerCurve, 1.0F);
  Flat(tuning.engine.blendModel.fartherCurve, 1.0F);
  Flat(tuning.engine.confidenceScaleCurve, 1.0F);
  Flat(tuning.engine.fartherScaleCurve, 1.0F);
  tuning.engine.vetoGain = 0.0F;
  tuning.engine.focusMapTests = 1;
  tuning.engine.focusMapAllowed = focusMapAllowed ? 1 : 0;
  tuning.engine.focusMapWindow = 3;
  tuning.power[0] = VideoPower(videoGainLimit);
  tuning.power[1] = PhotoPower(photoLowLightLimit);
  for (int category = 0; category < kObjectCategoryCount; ++category) {
    for (int intent = 0; intent < kIntentCount; ++intent) {
      tuning.objectTuning[category][intent] =
          ObjectOf(category == 3 ? FocusTuning::Object::kNever : 64 * 64);
    }
  }
  for (int intent = 0; intent < kIntentCount; ++intent) {
    tuning.control[intent] = ControlOf();
    tuning.tapControl[intent] = ControlOf();
  }
  return tuning;
}

/// Low-light limit 26.0 in 8.8.
inline constexpr uint16_t kLowLight26 = 26 * 256;

}  // namespace PDAF::sensor_data
