// The tracking node's pre-processing: the frame's detections are thinned and rescaled to the
// tracker's thresholds, associated with the tracked objects, and every object is given a network
// slot and the crops the filter cuts for it: an exemplar crop for a new or re-matched object (its
// kernel is computed again), a search crop for every other.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode_frame.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_det_rect_suppression.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_assoc.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_log.h"

namespace {

constexpr uint32_t kLastTypedObject = kAcTrkObjectTypes - 1;
/// Initialising from detections while objects are tracked.
constexpr AcStatus kAcTrkInitNotAllowed = -8;
constexpr uint32_t kMaxPyramidFormat = 1;

AcDetRect DetectionBox(const AcFace& face, uint32_t index) {
  AcDetRect box = acTrkPixelBox(face);
  box.classId = face.type + 1;
  box.mergeCount = index;
  box.score = static_cast<float>(face.confidence) / 1000.0f;
  box.roll = static_cast<float>(face.roll);
  box.yaw = static_cast<float>(face.yaw);
  return box;
}

bool HasUsableSlot(const AcTrkObject& object, uint32_t slots) {
  return object.slot >= 0 && static_cast<uint32_t>(object.slot) < slots;
}

}  // namespace

AcStatus AcTrkNode::preProcess(uint32_t frameWidth, uint32_t frameHeight,
                               const AcInputPyramidInfo* pyramid, AcFace* detections,
                               uint32_t detectionCount, uint32_t flags, AcTrkNodeState* state,
                               AcTrkNetBuffers* buffers, AcTrkNetInputCropControls* crops) {
  (void)buffers;  // The filter cuts into the views; the node only names the crops.
  if (const AcStatus status = CheckState(state); status != kAcSuccess) return status;
  if (state->phase != kAcTrkPhaseReady) {
    AC_TRK_ERROR("Tracker pre-process must follow successful start or post-process\n");
    return kAcStateVersionMismatch;
  }
  if (pyramid->format > kMaxPyramidFormat) {
    AC_TRK_ERROR("Invalid AcTrkNode input pyramid format (%d)\n",
                 static_cast<int>(pyramid->format));
    return kAcInvalidArgument;
  }
  if (pyramid->numLevels < 1 || pyramid->numLevels > kAcMaxPyramidLevels) {
    AC_TRK_ERROR("Invalid number of AcTrkNode input pyramid levels (%d)\n",
                 static_cast<int>(pyramid->numLevels));
    return kAcInvalidArgument;
  }

  detectionCount = std::min(detectionCount, kAcTrkMaxObjects);
  SuppressDetections(detections, &detectionCount, state->numObjects != 0);
  if (useLowDetectorThresholds_ != 0) RescaleConfidences(detections, detectionCount);

  const uint32_t last = pyramid->numLevels - 1;
  const float scale = std::min(static_cast<float>(pyramid->levelWidth[last]) / frameWidth,
                               static_cast<float>(pyramid->levelHeight[last]) / frameHeight);
  state->preProcessFlags = flags;

  if ((flags & kAcTrkNodePreProcessFlag_InitWithDetResults) != 0) {
    if (const AcStatus status = InitWithDetections(detections, detectionCount, state);
        status != kAcSuccess) {
      return status;
    }
  }
  if (detectionCount > 0 && state->framesSinceDetection != 0) {
    AC_TRK_ERROR(
        "Detector not expected to run on this frame (frame counter is %d, number of detected "
        "objects is %d)\n",
        static_cast<int>(state->framesSinceDetection), static_cast<int>(detectionCount));
    return kAcStateVersionMismatch;
  }

  // Association: the detections on detector frames, none between.
  std::memset(crops, 0, sizeof *crops);
  const bool detectorFrame = state->framesSinceDetection == 0;
  const float cropLimit = 2.0f * static_cast<float>(config_.exemplarSize) / scale - 0.01f;
  uint32_t newCount = 0;
  uint32_t matchedCount = 0;
  state->numObjects = acTrkObjectAssocTrkDet(
      state->objects, state->numObjects, config_.maxResultCount,
      detectorFrame ? detections : nullptr, detectionCount, config_.assocParams, cropLimit,
      &state->nextTrackId, &newCount, &matchedCount, assocWork_, assocWorkSize_);
  for (uint32_t i = 0; i < state->numObjects; ++i) state->objects[i].status = kAcTrkStatusTracked;

  if (state->numObjects > config_.maxTrackCount) {
    // No network runs: the objects are reported where they are.
    state->overflow = 1;
  } else {
    const bool afterOverflow = state->overflow != 0;
    state->overflow = 0;
    AssignNetworkSlots(state, afterOverflow ? 0 : newCount + matchedCount, afterOverflow);
    crops->numSearchSlots = genInstCropResizeCfgs(
        frameWidth, frameHeight, pyramid, flags, state->objects, newCount, matchedCount,
        state->numObjects, crops->searchCrops, kAcTrkMaxObjects);
    ConfigureExemplarCrops(frameWidth, frameHeight, pyramid, state, newCount + matchedCount, crops);
    state->numObjects = acTrkDropLostObjects(state->objects, state->numObjects);
  }

  for (uint32_t k = 0; k < kAcTrkMaxObjects; ++k) {
    state->searchCropValid[k] = crops->searchCrops[k].valid;
  }
  state->phase = kAcTrkPhasePreProcessed;
  return kAcSuccess;
}

/// Thins the detections as boxes and reorders them as their boxes survive: with the detector's
/// low thresholds by the small-box suppression, and before the first track by the class-blind
/// overlap removal.
void AcTrkNode::SuppressDetections(AcFace* detections, uint32_t* count, bool tracking) {
  FrameDetections& f = *frame_;
  uint32_t n = *count;
  for (uint32_t i = 0; i < n; ++i) f.boxes[i] = DetectionBox(detections[i], i);
  const auto reorder = [&] {
    for (uint32_t k = 0; k < n; ++k) f.reordered[k] = detections[f.boxes[k].mergeCount];
    for (uint32_t k = 0; k < n; ++k) {
      detections[k] = f.reordered[k];
      f.boxes[k].mergeCount = k;
    }
  };
  if (useLowDetectorThresholds_ != 0) {
    n = acNonMaxSuppressionSmallbox(f.boxes, n, config_.detectionOverlap);
    reorder();
  }
  if (!tracking) {
    n = acRemoveOverlapBoxes(f.boxes, n, config_.detectionOverlap, f.flags, kAcTrkMaxObjects);
    reorder();
  }
  *count = n;
}

/// A confidence from the detector's low threshold of its type to the tracker's high one.
void AcTrkNode::RescaleConfidences(AcFace* detections, uint32_t count) const {
  for (uint32_t i = 0; i < count; ++i) {
    AcFace& d = detections[i];
    if (d.type > kLastTypedObject) continue;
    const bool nonSquareFace = d.type == kAcFaceType && d.square == 0;
    const float hi = nonSquareFace ? config_.nonSquareFaceHighScoreThreshold
                                   : config_.highScoreThreshold[d.type];
    const float lo =
        nonSquareFace ? config_.nonSquareFaceLowScoreThreshold : config_.lowScoreThreshold[d.type];
    const float score = lo + (1.0f - lo) * static_cast<float>(d.confidence) / 1000.0f;
    const int32_t rescaled =
        base::SaturateCast<int32_t>((score - hi) / (1.0f - hi) * 1000.0f + 0.5f);
    d.confidence = std::clamp(rescaled, 1, 1000);
  }
}

/// Every detection above the weakest confidence becomes an object as it is; only before the
/// first track.
AcStatus AcTrkNode::InitWithDetections(const AcFace* detections, uint32_t count,
                                       AcTrkNodeState* state) const {
  if (state->numObjects != 0) {
    AC_TRK_ERROR("kAcTrkNodePreProcessFlag_InitWithDetResults allowed only at first frame!\n");
    return kAcTrkInitNotAllowed;
  }
  uint32_t created = 0;
  for (uint32_t j = 0; j < count && created < kAcTrkMaxObjects; ++j) {
    if (detections[j].confidence <= 1) continue;
    AcTrkObject& object = state->objects[created++];
    std::memset(&object, 0, sizeof object);
    object.face = detections[j];
    object.status = kAcTrkStatusTracked;
    object.slot = static_cast<int32_t>(j);
  }
  state->numObjects = created;
  return kAcSuccess;
}

/// Slots for the first `fresh` objects (new and matched ones, or all after an overflow) and for
/// any later one without a usable slot; the others keep theirs. Each takes the lowest free slot,
/// in object order.
void AcTrkNode::AssignNetworkSlots(AcTrkNodeState* state, uint32_t fresh, bool all) const {
  const uint32_t slots = config_.maxTrackCount;
  bool taken[kAcTrkMaxObjects] = {};
  bool needs[kAcTrkMaxObjects] = {};
  for (uint32_t i = 0; i < state->numObjects; ++i) {
    const AcTrkObject& object = state->objects[i];
    needs[i] = all || i < fresh || !HasUsableSlot(object, slots) || taken[object.slot];
    if (!needs[i]) taken[object.slot] = true;
  }
  for (uint32_t i = 0; i < state->numObjects; ++i) {
    if (!needs[i]) continue;
    uint32_t slot = 0;
    while (slot < slots && taken[slot]) ++slot;
    taken[slot] = true;
    state->objects[i].slot = static_cast<int32_t>(slot);
  }
}

uint32_t AcTrkNode::genInstCropResizeCfgs(uint32_t frameWidth, uint32_t frameHeight,
                                          const AcInputPyramidInfo* pyramid, uint32_t flags,
                                          AcTrkObject* objects, uint32_t newCount,
                                          uint32_t matchedCount, uint32_t objectCount,
                                          AcCropResizeCfg* configs, uint32_t configCount) const {
  for (uint32_t k = 0; k < configCount; ++k) configs[k].valid = 0;
  const bool all = (flags & kAcTrkNodePreProcessFlag_CropAll) != 0;
  const float ratio =
      static_cast<float>(config_.instanceSize) / static_cast<float>(config_.exemplarSize);
  uint32_t slots = 0;
  for (uint32_t i = all ? 0 : newCount + matchedCount; i < objectCount; ++i) {
    AcTrkObject& object = objects[i];
    const float width = object.exemplarCrop.width * ratio;
    const float height = object.exemplarCrop.height * ratio;
    const float x = object.face.x + object.face.width / 2 - width / 2;
    const float y = object.face.y + object.face.height / 2 - height / 2;
    object.searchShiftX = std::max(0.0f, -x);
    object.searchShiftY = std::max(0.0f, -y);
    object.searchCrop = {std::max(0.0f, x), std::max(0.0f, y), width, height};
    const bool configured =
        HasUsableSlot(object, configCount) &&
        (acCropResizeGenerateConfig(
             frameWidth, frameHeight, pyramid, config_.searchCrop.width, config_.searchCrop.height,
             object.searchCrop.x, object.searchCrop.y, width, height, true, &configs[object.slot]) &
         1) != 0;
    if (configured) {
      object.status = kAcTrkStatusTracked;
      slots = std::max(slots, static_cast<uint32_t>(object.slot) + 1);
    } else {
      object.status = kAcTrkStatusLost;
    }
  }
  return slots;
}

/// Exemplar crops of the new and matched objects not lost; an object whose crop cannot be cut
/// is lost. The exemplar slots run to the highest one used.
void AcTrkNode::ConfigureExemplarCrops(uint32_t frameWidth, uint32_t frameHeight,
                                       const AcInputPyramidInfo* pyramid, AcTrkNodeState* state,
                                       uint32_t freshCount,
                                       AcTrkNetInputCropControls* crops) const {
  uint32_t slots = 0;
  for (uint32_t i = 0; i < freshCount && i < state->numObjects; ++i) {
    AcTrkObject& object = state->objects[i];
    if (object.status == kAcTrkStatusLost) continue;
    const AcRect& crop = object.exemplarCrop;
    const bool configured =
        (acCropResizeGenerateConfig(frameWidth, frameHeight, pyramid, config_.exemplarCrop.width,
                                    config_.exemplarCrop.height, crop.x, crop.y, crop.width,
                                    crop.height, true, &crops->exemplarCrops[object.slot]) &
         1) != 0;
    if (configured) {
      slots = std::max(slots, static_cast<uint32_t>(object.slot) + 1);
    } else {
      object.status = kAcTrkStatusLost;
    }
  }
  crops->numExemplarSlots = slots;
}
