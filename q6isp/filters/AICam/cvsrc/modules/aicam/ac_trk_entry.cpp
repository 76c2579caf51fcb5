// The tracker's plain entry points, as the algorithm container calls them: the handle holds the
// node, its parameters, its own views of the network buffers for post-processing and the report
// array (the frame's detections on the way in, the tracked objects on the way out).
#include <algorithm>
#include <cstring>
#include <new>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_log.h"

// Puts status-returning functions around a tracker node and translates between the caller's result
// structure and the flat face array the node works on. Creation builds the node and caches its
// parameters. For a frame, AcTrkPreProcess copies the detections into `reports` and passes them to
// the node, and AcTrkPostProcess later refills the same array with tracked objects and writes them
// to the result. The gathered detections therefore do not outlast post-processing. Tracking
// progress lives in the caller's AcTrkNodeState, whose version and phase are checked before a
// start, a restart or a schedule query.
struct AcTrkHandle {
  AcTrkNode* node;
  AcTrkParams params;
  // Filled by AcTrkPostProcess only; AcTrkPreProcess fills the buffers its caller passes in.
  AcTrkNetBuffers buffers;
  uint32_t reportCount;
  AcFace reports[kAcTrkMaxReports];
};

namespace {

/// Gathered detections: the result's faces, then its objects, ten in all.
constexpr uint32_t kMaxGathered = kAcTrkMaxObjects;

bool HasNode(const AcTrkHandle* handle) { return handle != nullptr && handle->node != nullptr; }

/// Version 1 and ready or pre-processed, as start and the restart flag need.
AcStatus CheckStartable(const AcTrkNodeState* state) {
  if (state->version != kAcNodeStateVersion) {
    AC_TRK_ERROR("Incorrect trk node state version (%u vs %u)\n", state->version,
                 kAcNodeStateVersion);
    return kAcStateVersionMismatch;
  }
  // A wrong phase returns the same status as a wrong version, so only the log line above tells the
  // two apart.
  if (state->phase != kAcTrkPhaseReady && state->phase != kAcTrkPhasePreProcessed) {
    return kAcStateVersionMismatch;
  }
  return kAcSuccess;
}

/// Forgets every object. A frame left pre-processed (its networks never answered) is given up:
/// the next frame is taken.
void ResetTracking(AcTrkNodeState* state) {
  state->phase = kAcTrkPhaseReady;
  state->numObjects = 0;
  // Zero also makes AcTrkGetDetScheduleInfo request a detector run for the next frame.
  state->framesSinceDetection = 0;
  state->preProcessFlags = 0;
  state->overflow = 0;
}

// Value-initialised first, so face fields that an object does not carry, such as roll and yaw, are
// zero.
AcFace FaceOfObject(const AcObject& object) {
  AcFace face{};
  face.id = object.id;
  face.type = object.type;
  face.x = object.x;
  face.y = object.y;
  face.width = object.width;
  face.height = object.height;
  face.confidence = object.confidence;
  face.carried = object.carried;
  return face;
}

// The initialiser is positional and must follow the declaration order of AcObject's fields.
AcObject ObjectOfFace(const AcFace& face) {
  return {face.id,    face.type,   face.x,          face.y,
          face.width, face.height, face.confidence, face.carried};
}

// Both counts are clamped to their array limits before indexing. Faces go in first, so objects are
// what gets cut: if seven faces pass the clamp, only three objects still fit.
void GatherDetections(const AcResult& result, AcTrkHandle* handle) {
  uint32_t n = 0;
  const uint32_t faces = std::min(result.numFaces, kAcMaxFaces);
  const uint32_t objects = std::min(result.numObjects, kAcMaxObjects);
  for (uint32_t i = 0; i < faces && n < kMaxGathered; ++i) handle->reports[n++] = result.faces[i];
  for (uint32_t i = 0; i < objects && n < kMaxGathered; ++i) {
    handle->reports[n++] = FaceOfObject(result.objects[i]);
  }
  handle->reportCount = n;
}

/// The reports into the result: type 0 as faces, the rest as objects; then the model's stamp.
AcStatus WriteReports(const AcTrkHandle& handle, AcResult* result) {
  // The tracked objects replace the detections in the result; entries beyond the new counts keep
  // their old contents.
  result->numFaces = 0;
  result->numObjects = 0;
  for (uint32_t i = 0; i < handle.reportCount; ++i) {
    const AcFace& report = handle.reports[i];
    if (report.type == kAcFaceType) {
      // Faces over the limit are skipped and the loop goes on, whereas one object too many ends
      // the call with an error.
      if (result->numFaces < kAcMaxFaces) result->faces[result->numFaces++] = report;
      continue;
    }
    if (result->numObjects >= kAcMaxObjects) return kAcInvalidArgument;
    result->objects[result->numObjects++] = ObjectOfFace(report);
  }
  AcModelInfo& info = result->modelInfo;
  // The count is the index of the entry to fill, so it is checked before any write to the stamp.
  // It is not reset here: the stamp is appended after those already in the result.
  if (info.numModels >= kAcMaxModels) {
    AC_TRK_ERROR("AcResult modelInfo.numModels (%d) out of bounds!\n",
                 static_cast<int>(info.numModels));
    return kAcInvalidArgument;
  }
  std::strncpy(info.commitHash, AcCommitHash(), kAcModelTextSize);
  // Clearing the whole field first leaves the three copied characters zero-terminated and removes
  // older text.
  std::memset(info.modelNames[info.numModels], 0, kAcModelTextSize);
  std::memcpy(info.modelNames[info.numModels], "trk", 3);
  // Copies the full field width, so the configured version must be at least kAcModelTextSize bytes
  // long.
  std::memcpy(info.modelVersions[info.numModels], handle.node->config().version, kAcModelTextSize);
  ++info.numModels;
  return kAcSuccess;
}

}  // namespace

// `*handle` is written only on success, but `state` may already have been changed when a later
// step fails. Only the first byte of the creation argument is read, as a flag. Failed allocations
// also return kAcInvalidArgument.
AcStatus AcTrkCreate(AcTrkHandle** handle, const void* creationArgument, AcTrkNodeState* state) {
  if (handle == nullptr || creationArgument == nullptr || state == nullptr) {
    return kAcInvalidArgument;
  }
  const bool everyFrame = *static_cast<const uint8_t*>(creationArgument) != 0;
  auto* created = new (std::nothrow) AcTrkHandle{};
  if (created == nullptr) return kAcInvalidArgument;
  created->node = new (std::nothrow) AcTrkNode();
  if (created->node == nullptr) {
    delete created;
    return kAcInvalidArgument;
  }
  state->version = kAcNodeStateVersion;
  state->phase = kAcTrkPhaseCreated;
  created->node->useLowDetectorThresholds(false);
  AcStatus status = created->node->init(nullptr, everyFrame, state);
  if (status == kAcSuccess) status = created->node->getParams(state, &created->params);
  if (status != kAcSuccess) {
    // The handle holds a plain pointer and has no destructor, so the node must be deleted before
    // it.
    delete created->node;
    delete created;
    return status;
  }
  created->reportCount = 0;
  *handle = created;
  return kAcSuccess;
}

AcStatus AcTrkDestroy(AcTrkHandle* handle) {
  if (!HasNode(handle)) return kAcInvalidArgument;
  delete handle->node;
  delete handle;
  return kAcSuccess;
}

AcStatus AcTrkStart(AcTrkHandle* handle, AcTrkNodeState* state) {
  if (!HasNode(handle) || state == nullptr) return kAcInvalidArgument;
  if (const AcStatus status = CheckStartable(state); status != kAcSuccess) return status;
  ResetTracking(state);
  return kAcSuccess;
}

// Only validates the handle; tracked objects stay in the state until a start or a restart clears
// them.
AcStatus AcTrkStop(AcTrkHandle* handle, AcTrkNodeState* state) {
  (void)state;
  return HasNode(handle) ? kAcSuccess : kAcInvalidArgument;
}

// Returns the copy taken at creation; the state is checked for null but not read.
AcStatus AcTrkGetParams(AcTrkHandle* handle, AcTrkNodeState* state, AcTrkParams* params) {
  if (!HasNode(handle) || state == nullptr || params == nullptr) return kAcInvalidArgument;
  *params = handle->params;
  return kAcSuccess;
}

AcStatus AcTrkGetDetScheduleInfo(AcTrkHandle* handle, AcTrkNodeState* state,
                                 AcTrkDetScheduleInfo* info) {
  if (!HasNode(handle) || state == nullptr || info == nullptr) return kAcInvalidArgument;
  if (const AcStatus status = CheckStartable(state); status != kAcSuccess) return status;
  info->runDetection = state->framesSinceDetection == 0;
  return kAcSuccess;
}

AcStatus AcTrkDetUseLowThresholds(AcTrkHandle* handle, bool useLow) {
  if (!HasNode(handle)) return kAcInvalidArgument;
  handle->node->useLowDetectorThresholds(useLow);
  return kAcSuccess;
}

// Lists the memory holding tracker state as one to three regions, merging neighbours. With the
// state at 1000 (size 200), exemplars at 1200 (300) and kernels at 1500 (100), the first pass
// grows region 0 to 500, the second finds 1500 = 1000 + 500, and one region of 600 remains.
AcStatus AcTrkGetExtState(AcTrkHandle* handle, AcTrkNodeState* state,
                          const AcTrkNetBufferPointers* pointers, AcTrkExtStateRegions* regions) {
  if (!HasNode(handle) || state == nullptr || pointers == nullptr || regions == nullptr) {
    return kAcInvalidArgument;
  }
  const AcBufferRegion exemplar = pointers->exemplarCrops;
  const AcBufferRegion kernels = pointers->kernels;
  if (exemplar.address == 0 || exemplar.size == 0 || kernels.address == 0 || kernels.size == 0) {
    return kAcInvalidArgument;
  }
  AcBufferRegion list[3] = {
      {reinterpret_cast<uintptr_t>(state), static_cast<uint32_t>(sizeof *state)},
      exemplar,
      kernels,
  };
  // A region that starts where an earlier one ends joins it.
  const auto joins = [](const AcBufferRegion& first, const AcBufferRegion& next) {
    // Size 0 marks a region already absorbed, so it must not join again.
    return first.size != 0 && next.size != 0 && next.address == first.address + first.size;
  };
  for (uint32_t k = 1; k < 3; ++k) {
    if (!joins(list[0], list[k])) continue;
    list[0].size += list[k].size;
    list[k].size = 0;
  }
  // Covers exemplars and kernels that adjoin each other but not the state.
  if (joins(list[1], list[2])) {
    list[1].size += list[2].size;
    list[2].size = 0;
  }
  regions->count = 0;
  for (const AcBufferRegion& region : list) {
    if (region.size != 0) regions->regions[regions->count++] = region;
  }
  return kAcSuccess;
}

AcStatus AcTrkPreProcess(AcTrkHandle* handle, const AcTrkControl* control,
                         const AcResult* detections, AcTrkNodeState* state,
                         const AcTrkNetBufferPointers* pointers, AcTrkNetInputCropControls* crops,
                         AcTrkNetBuffers* buffers) {
  if (!HasNode(handle) || control == nullptr || detections == nullptr || state == nullptr ||
      pointers == nullptr || crops == nullptr || buffers == nullptr) {
    return kAcInvalidArgument;
  }
  AcTrkNode& node = *handle->node;
  if (const AcStatus status = node.setUpNetBuffers(pointers, handle->params, buffers);
      status != kAcSuccess) {
    return status;
  }
  // The reset has to precede the node's pre-processing, so that this frame starts without objects.
  // A state that is not startable fails here, after the caller's buffers were set up.
  if (control->restart != 0) {
    if (const AcStatus status = CheckStartable(state); status != kAcSuccess) return status;
    ResetTracking(state);
  }
  GatherDetections(*detections, handle);
  const uint32_t flags =
      (control->initWithDetections != 0 ? kAcTrkNodePreProcessFlag_InitWithDetResults : 0) |
      (control->cropAll != 0 ? kAcTrkNodePreProcessFlag_CropAll : 0);
  return node.preProcess(control->width, control->height, &control->pyramid, handle->reports,
                         handle->reportCount, flags, state, buffers, crops);
}

AcStatus AcTrkPostProcess(AcTrkHandle* handle, const AcTrkControl* control,
                          const AcTrkNetBufferPointers* pointers, AcTrkNodeState* state,
                          AcResult* result) {
  if (!HasNode(handle) || control == nullptr || pointers == nullptr || state == nullptr ||
      result == nullptr) {
    return kAcInvalidArgument;
  }
  AcTrkNode& node = *handle->node;
  // With overflow set the views are not rebuilt, and the node receives those already in the
  // handle.
  if (state->overflow == 0) {
    if (const AcStatus status = node.setUpNetBuffers(pointers, handle->params, &handle->buffers);
        status != kAcSuccess) {
      return status;
    }
  }
  handle->reportCount = 0;
  // On failure the function returns before WriteReports, leaving the caller's result untouched.
  if (const AcStatus status =
          node.postProcess(handle->buffers.scoreMaps, state->numObjects, state, handle->reports,
                           kAcTrkMaxReports, &handle->reportCount);
      status != kAcSuccess) {
    return status;
  }
  return WriteReports(*handle, result);
}
