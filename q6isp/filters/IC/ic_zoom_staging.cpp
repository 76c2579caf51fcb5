// Staging of the window settings: the zoom and window-size commands, the capture reset's windows
// and the stream start's hand-over of the second stage.
#include "q6isp/filters/IC/ic_zoom_window.h"

namespace q6isp {
namespace {

// Keeps two copies of the window settings and decides which of them a command writes. Ordinary
// zoom commands merge their flagged items into the first stage, which the frame start reads and
// whose apply flags it clears. A command with the stage byte set waits whole in the second stage
// until TakeSecondStage merges it over the first. Window-size commands write first-stage values
// directly, and Init refills that stage with full-frame windows.
constexpr wire::sBTRect WholeOf(uint32_t width, uint32_t height) {
  return {.x = 0, .y = 0, .width = width, .height = height};
}

/// Items 0 to 5 of `from` whose flag is set, with their flags; items 6 and 7 as their flags say.
void CopyFlaggedItems(const sZoomParam& from, sZoomParam& to) {
  // A clear flag in `from` leaves both the flag and the values in `to` alone, so commands that
  // arrive between two frame starts add up: a sensor crop followed by a scaler crop leaves both
  // flags raised.
  if (from.applySensorCrop != 0) {
    to.applySensorCrop = 1;
    to.sensorCrop = from.sensorCrop;
  }
  if (from.applyFrontEndCrop != 0) {
    to.applyFrontEndCrop = 1;
    to.frontEndCrop = from.frontEndCrop;
  }
  if (from.applyFSCL != 0) {
    to.applyFSCL = 1;
    to.fsclCrop = from.fsclCrop;
    to.fsclOutputWidth = from.fsclOutputWidth;
    to.fsclOutputHeight = from.fsclOutputHeight;
  }
  if (from.applyBackEnd != 0) {
    to.applyBackEnd = 1;
    for (size_t k = 0; k < 3; ++k) {
      to.besCrop[k] = from.besCrop[k];
      to.outputWindow[k] = from.outputWindow[k];
    }
  }
  if (from.applyYCC != 0) {
    to.applyYCC = 1;
    to.yccCrop = from.yccCrop;
    to.extraCrop = from.extraCrop;
  }
  if (from.applyFaceDetection != 0) {
    to.applyFaceDetection = 1;
    to.fdCrop = from.fdCrop;
    to.fdScale[0] = from.fdScale[0];
    to.fdScale[1] = from.fdScale[1];
  }
  // Sizes D and rectangles E travel without a flag of their own in the first stage.
  if (from.applyCascadeSizes != 0) {
    for (size_t k = 0; k < 3; ++k) to.cascadeSize[k] = from.cascadeSize[k];
  }
  if (from.applyCascadeWindows != 0) {
    for (size_t k = 0; k < 3; ++k) to.cascadeWindow[k] = from.cascadeWindow[k];
  }
}

}  // namespace

void CZoomStaging::Reset() {
  first_ = {};
  second_ = {};
  for (sZoomParam* stage : {&first_, &second_}) {
    // The frame path copies the scale words into the record without testing a flag, so the zeros
    // left by the value-initialisation above would be published as a scale of 0.
    stage->achievedZoom[0] = kUnityScale;
    stage->achievedZoom[1] = kUnityScale;
  }
  secondPending_ = 0;
  replayWindow_ = 1;
  zoomMode_ = 0;
}

void CZoomStaging::Stage(const sZoomParam& zoom) {
  zoomMode_ = zoom.zoomFlagB;
  if (zoom.configApply != 0) {
    // This replaces the whole stage: of two such commands before a stream start, only the later
    // one survives. The zoom mode above has already changed by then.
    second_ = zoom;
    secondPending_ = 1;
    return;
  }
  CopyFlaggedItems(zoom, first_);
  // The scale and zoom words go over whatever their flag says; the flag goes with them.
  first_.achievedZoom[0] = zoom.achievedZoom[0];
  first_.achievedZoom[1] = zoom.achievedZoom[1];
  first_.zoomUpdateSeq = zoom.zoomUpdateSeq;
  first_.cascadeMode = zoom.cascadeMode;
}

void CZoomStaging::SetProcWindow(uint32_t window, const wire::sBTRect* rect,
                                 const wire::sRectSize* size) {
  // The enum has a fixed underlying type, so a number outside its list is a valid value that
  // matches no case and falls out of the switch.
  switch (static_cast<eProcWindowItem>(window)) {
    case eProcWindowItem::kFullSizeScaler:
      if (rect != nullptr) first_.fsclCrop = *rect;
      if (size != nullptr) {
        first_.fsclOutputWidth = size->width;
        first_.fsclOutputHeight = size->height;
      }
      return;
    case eProcWindowItem::kBackEnd1:
    case eProcWindowItem::kBackEnd2:
    case eProcWindowItem::kBackEnd3: {
      // Window numbers 1 to 3 become indices 0 to 2, so window 2 writes `besCrop[1]`.
      const size_t k = window - static_cast<uint32_t>(eProcWindowItem::kBackEnd1);
      if (rect != nullptr) first_.besCrop[k] = *rect;
      if (size != nullptr) {
        first_.cascadeSize[k] = *size;
        // E and H start at the origin and cover the whole output: a size of 640 by 480 gives {0,
        // 0, 640, 480} for both.
        first_.cascadeWindow[k] = WholeOf(size->width, size->height);
        first_.outputWindow[k] = WholeOf(size->width, size->height);
      }
      return;
    }
    case eProcWindowItem::kFaceDetection:
      if (rect != nullptr) first_.fdCrop = *rect;
      if (size != nullptr) {
        first_.fdScale[0] = size->width;
        first_.fdScale[1] = size->height;
      }
      return;
    case eProcWindowItem::kYcc:
      if (rect != nullptr) first_.yccCrop = *rect;
      return;
    case eProcWindowItem::kExtra:
      if (rect != nullptr) first_.extraCrop = *rect;
      return;
  }
}

void CZoomStaging::Init(uint16_t width, uint16_t height, const wire::sBTRect& sifCrop) {
  const wire::sBTRect input = WholeOf(width, height);
  // This flag makes the next frame start program the sensor input again.
  first_.applySensorCrop = 1;
  first_.sensorCrop = input;
  // Only the size of the sensor-interface crop is used, because later stages count from the corner
  // of the cropped picture.
  first_.frontEndCrop = WholeOf(sifCrop.width, sifCrop.height);
  first_.fsclCrop = first_.frontEndCrop;
  first_.fsclOutputWidth = sifCrop.width;
  first_.fsclOutputHeight = sifCrop.height;
  for (size_t k = 0; k < 3; ++k) {
    first_.besCrop[k] = input;
    first_.outputWindow[k] = input;
    first_.cascadeSize[k] = {.width = width, .height = height};
  }
  first_.yccCrop = input;
  first_.extraCrop = input;
}

void CZoomStaging::TakeSecondStage() {
  if (secondPending_ == 0) return;
  // First-stage items that the waiting command did not flag keep their values. `second_` itself
  // stays as it was; clearing the pending mark is what prevents a second merge.
  CopyFlaggedItems(second_, first_);
  first_.achievedZoom[0] = second_.achievedZoom[0];
  first_.achievedZoom[1] = second_.achievedZoom[1];
  secondPending_ = 0;
}

}  // namespace q6isp
