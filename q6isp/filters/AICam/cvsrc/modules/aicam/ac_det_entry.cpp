// The detection handle's plain entry points, which the algorithm container calls: creation of the
// detection and saliency nodes, their descriptions, and one frame's post-processing from the
// packed network outputs (views built and checked against each block's length) to the result in
// the source image's pixels, stamped with the models that made it.
//
// The handle also keeps, off the caller's stack, the scratch a frame needs: the parameters record
// (7,128 bytes) and the views of the three blocks. The AI camera's task has 6,144 bytes of stack.
#include <algorithm>
#include <cstring>
#include <new>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcSaliencyNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_det_log.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "vrn/os/heap.h"

struct AcDetHandle {
  AcDetNode* det;
  AcSaliencyNode* saliency;
  AcDetParams* params;  ///< Scratch of the post-processing.
  BmBuffer faceViews[kAcDetNumOutputs];
  BmBuffer objectViews[kAcDetNumOutputs];
  BmBuffer saliencyView;
};

namespace {

constexpr uint32_t kSaliencyOutputs = 1;
constexpr char kDetModelName[] = "det";
constexpr uint32_t kViewAlignment = 64;

bool Usable(const AcDetHandle* handle) { return handle != nullptr && handle->det != nullptr; }

void DestroyHandle(AcDetHandle* handle) {
  delete handle->det;
  delete handle->saliency;
  if (handle->params != nullptr) _vrnFree(handle->params);  // the heap takes only its own blocks
  _vrnFree(handle);
}

/// The detection state as every per-frame call wants it: version 1 (-7), initialised (-4).
AcStatus CheckDetState(const AcDetNodeState& state) {
  if (state.version != kAcNodeStateVersion) {
    AC_DET_ERROR("Incorrect det node state version (%u vs %u)\n", state.version,
                 kAcNodeStateVersion);
    return kAcStateVersionMismatch;
  }
  return state.phase == kAcDetPhaseReady ? kAcSuccess : kAcInvalidArgument;
}

AcStatus CheckSaliencyState(const AcSaliencyNodeState& state) {
  if (state.version != kAcNodeStateVersion) {
    AC_DET_ERROR("Incorrect saliency node state version (%u vs %u)\n", state.version,
                 kAcNodeStateVersion);
    return kAcStateVersionMismatch;
  }
  return state.phase == kAcDetPhaseReady ? kAcSuccess : kAcInvalidArgument;
}

/// Slot 0 from the detection node, then slot 2 from the saliency node.
AcStatus FillParams(const AcDetHandle& handle, AcDetNodeStates& states, AcDetParams& params) {
  if (const AcStatus status = handle.det->getParams(&states.det, &params, kAcDetParamsFace);
      status != kAcSuccess) {
    return status;
  }
  if (const AcStatus status = CheckSaliencyState(states.saliency); status != kAcSuccess) {
    return status;
  }
  if (handle.saliency == nullptr) return kAcInvalidArgument;
  params.inputs[kAcDetParamsSaliency] = handle.saliency->inputDesc();
  params.outputs[kAcDetParamsSaliency][0] = handle.saliency->outputDesc();
  std::memset(params.outputNames[kAcDetParamsSaliency][0], 0, kAcNameSize);
  std::strncpy(params.outputNames[kAcDetParamsSaliency][0], handle.saliency->outputName(),
               kAcNameSize - 1);
  return kAcSuccess;
}

/// A block with its base and offset table holds `full` outputs or none (at most `full` when
/// `upTo`); a block without them has length and count 0.
bool BlockConsistent(const AcDetNetOutputs& outputs, uint32_t block, uint32_t full, bool upTo) {
  const uint32_t count = outputs.count[block];
  if (outputs.base[block] != nullptr && outputs.offsets[block] != nullptr) {
    return upTo ? count <= full : (count == full || count == 0);
  }
  return outputs.length[block] == 0 && count == 0;
}

/// Views of a block's outputs from their descriptions, each inside the block's length.
AcStatus BuildViews(const AcDetNetOutputs& outputs, uint32_t block, const AcTensorDesc* descs,
                    BmBuffer* views) {
  uint8_t* base = outputs.base[block];
  for (uint32_t i = 0; i < outputs.count[block]; ++i) {
    const AcTensorDesc& d = descs[i];
    const uint32_t offset = outputs.offsets[block][i];
    const uint64_t height = uint64_t{d.channels} * d.height;
    const uint64_t stride =
        (uint64_t{d.width} + kViewAlignment - 1) / kViewAlignment * kViewAlignment;
    const uint64_t end = offset + height * stride;
    if (end > outputs.length[block]) {
      AC_DET_ERROR("Incorrect netOutput length (%d, needs at least %d)!\n",
                   static_cast<int>(outputs.length[block]), static_cast<int>(end));
      return kAcInvalidArgument;
    }
    views[i] = BmBuffer{.data = base + offset,
                        .height = static_cast<uint32_t>(height),
                        .width = d.width,
                        .stride = static_cast<uint32_t>(stride),
                        .type = d.type};
  }
  return kAcSuccess;
}

/// Boxes of the network input's pixels to the source image's: divided by the scale that fits the
/// source into the input.
void MapToSource(const AcTensorDesc& input, const AcImageSize& source, AcResult* result) {
  const float f = std::min(static_cast<float>(input.width) / static_cast<float>(source.width),
                           static_cast<float>(input.height) / static_cast<float>(source.height));
  const auto map = [f](float& x, float& y, float& width, float& height) {
    const float x1 = x / f, y1 = y / f;
    width = (x + width) / f - x1;
    height = (y + height) / f - y1;
    x = x1;
    y = y1;
  };
  for (uint32_t i = 0; i < result->numFaces; ++i) {
    AcFace& face = result->faces[i];
    map(face.x, face.y, face.width, face.height);
  }
  for (uint32_t i = 0; i < result->numObjects; ++i) {
    AcObject& object = result->objects[i];
    map(object.x, object.y, object.width, object.height);
  }
}

AcStatus PostProcessFaces(AcDetHandle& handle, const AcImageSize& source, BmBuffer* views,
                          uint32_t count, AcDetNodeStates& states, AcResult* result) {
  if (const AcStatus status = CheckDetState(states.det); status != kAcSuccess) return status;
  if (count != kAcDetNumOutputs) {
    AC_DET_ERROR("Incorrect number (%d) of net output buffers!\n", static_cast<int>(count));
    return kAcInvalidArgument;
  }
  (void)handle.det->postProcessDet(views, count, &states.det, result);
  MapToSource(handle.det->config().input, source, result);
  return kAcSuccess;
}

AcStatus PostProcessSaliency(AcDetHandle& handle, const AcImageSize& source, BmBuffer* views,
                             uint32_t count, AcDetNodeStates& states, AcResult* result) {
  if (const AcStatus status = CheckSaliencyState(states.saliency); status != kAcSuccess) {
    return status;
  }
  if (count != kSaliencyOutputs) {
    AC_DET_ERROR("Incorrect number (%d) of net output buffers!\n", static_cast<int>(count));
    return kAcInvalidArgument;
  }
  const AcTensorDesc& map = handle.saliency->outputDesc();
  result->saliencyMapWidth = static_cast<uint16_t>(map.width);
  result->saliencyMapHeight = static_cast<uint16_t>(map.height);
  const AcStatus status =
      handle.saliency->postProcessSaliency(views, count, &states.saliency, result);
  if (status != kAcSuccess) return status;
  handle.saliency->rescaleToSource(source, result);
  return kAcSuccess;
}

/// The commit text, "det" and the detection configuration's version as model 0.
AcStatus StampModel(const AcDetNode& det, AcModelInfo& info) {
  if (info.numModels != 0) {
    AC_DET_ERROR("AcResults modelInfo.numModels (%d) is not 0!\n", info.numModels);
    return kAcInvalidArgument;
  }
  std::strncpy(info.commitHash, AcCommitHash(), kAcModelTextSize);
  std::memcpy(info.modelNames[0], kDetModelName, sizeof kDetModelName);
  std::memcpy(info.modelVersions[0], det.config().version, kAcModelTextSize);
  info.numModels = 1;
  return kAcSuccess;
}

}  // namespace

AcStatus AcDetCreate(AcDetHandle** handle, const void* creationArgument, AcDetNodeStates* states) {
  // Step 1.
  if (handle == nullptr || creationArgument == nullptr || states == nullptr) {
    return kAcInvalidArgument;
  }
  // Step 2.
  auto* created = static_cast<AcDetHandle*>(_vrnCalloc(1, sizeof(AcDetHandle)));
  if (created == nullptr) return kAcInvalidArgument;
  created->params = static_cast<AcDetParams*>(_vrnCalloc(1, sizeof(AcDetParams)));
  created->det = new (std::nothrow) AcDetNode();
  if (created->params == nullptr || created->det == nullptr) {
    DestroyHandle(created);
    return kAcInvalidArgument;
  }
  states->det = AcDetNodeState{kAcNodeStateVersion, kAcDetPhaseCreated, 0};
  // Step 3.
  if (const AcStatus status = created->det->init(nullptr, &states->det, kAcDetNetFace);
      status != kAcSuccess) {
    DestroyHandle(created);
    return status;
  }
  // Step 4.
  created->saliency = new (std::nothrow) AcSaliencyNode();
  if (created->saliency == nullptr) {
    DestroyHandle(created);
    return kAcInvalidArgument;
  }
  states->saliency = AcSaliencyNodeState{kAcNodeStateVersion, kAcDetPhaseCreated, 0};
  if (const AcStatus status = created->saliency->init(nullptr, &states->saliency);
      status != kAcSuccess) {
    DestroyHandle(created);
    return status;
  }
  // Step 5.
  *handle = created;
  return kAcSuccess;
}

AcStatus AcDetDestroy(AcDetHandle* handle) {
  if (!Usable(handle)) return kAcInvalidArgument;
  DestroyHandle(handle);
  return kAcSuccess;
}

AcStatus AcDetStart(AcDetHandle* handle, AcDetNodeStates* /*states*/) {
  return Usable(handle) ? kAcSuccess : kAcInvalidArgument;
}

AcStatus AcDetStop(AcDetHandle* handle, AcDetNodeStates* /*states*/) {
  return Usable(handle) ? kAcSuccess : kAcInvalidArgument;
}

AcStatus AcDetGetParams(AcDetHandle* handle, AcDetNodeStates* states, AcDetParams* params) {
  if (!Usable(handle) || states == nullptr || params == nullptr) return kAcInvalidArgument;
  return FillParams(*handle, *states, *params);
}

AcStatus AcDetUseLowThresholds(AcDetHandle* handle, bool useLow) {
  if (!Usable(handle)) return kAcInvalidArgument;
  handle->det->useLowThresholds(useLow);
  return kAcSuccess;
}

AcStatus AcDetSetRunSaliencyObjectDetection(AcDetHandle* handle, bool run) {
  if (!Usable(handle) || handle->saliency == nullptr) return kAcInvalidArgument;
  handle->saliency->setRunObjectDetection(run);
  return kAcSuccess;
}

AcStatus AcDetPostProcess(AcDetHandle* handle, const AcDetControl* control,
                          const AcDetNetOutputs* outputs, AcDetNodeStates* states,
                          AcResult* result) {
  // Step 1.
  if (!Usable(handle) || states == nullptr || control == nullptr || outputs == nullptr ||
      result == nullptr) {
    return kAcInvalidArgument;
  }
  if (!BlockConsistent(*outputs, kAcDetBlockFace, kAcDetNumOutputs, false) ||
      !BlockConsistent(*outputs, kAcDetBlockObject, kAcDetNumOutputs, false) ||
      !BlockConsistent(*outputs, kAcDetBlockSaliency, kSaliencyOutputs, true)) {
    return kAcInvalidArgument;
  }
  // Step 2.
  AcDetParams& params = *handle->params;
  std::memset(&params, 0, sizeof params);
  if (const AcStatus status = FillParams(*handle, *states, params); status != kAcSuccess) {
    return status;
  }
  // Step 3.
  BmBuffer* views[kAcDetBlocks] = {handle->faceViews, handle->objectViews, &handle->saliencyView};
  for (uint32_t block = 0; block < kAcDetBlocks; ++block) {
    if (const AcStatus status = BuildViews(*outputs, block, params.outputs[block], views[block]);
        status != kAcSuccess) {
      return status;
    }
  }
  // Step 4.
  std::memset(result, 0, sizeof *result);
  const AcImageSize source{.width = control->width, .height = control->height};
  uint32_t counts[kAcDetBlocks];
  std::memcpy(counts, outputs->count, sizeof counts);  // out of the packed record
  return AcDetPostProcessMultiNetOutputs(handle, &source, views, counts, states, result);
}

AcStatus AcDetPostProcessMultiNetOutputs(AcDetHandle* handle, const AcImageSize* source,
                                         BmBuffer* const buffers[kAcDetBlocks],
                                         const uint32_t counts[kAcDetBlocks],
                                         AcDetNodeStates* states, AcResult* result) {
  // Step 1.
  if (!Usable(handle) || states == nullptr || source == nullptr || result == nullptr ||
      buffers == nullptr || counts == nullptr) {
    return kAcInvalidArgument;
  }
  if (source->width == 0 || source->height == 0) {
    AC_DET_ERROR("Invalid original image size (%d x %d)!\n", static_cast<int>(source->width),
                 static_cast<int>(source->height));
    return kAcInvalidArgument;
  }
  for (uint32_t block = 0; block < kAcDetBlocks; ++block) {
    const uint32_t full = block == kAcDetBlockSaliency ? kSaliencyOutputs : kAcDetNumOutputs;
    if (counts[block] != 0 && counts[block] != full) {
      AC_DET_ERROR("Number of net output must be either 0 or %d!\n", static_cast<int>(full));
      return kAcInvalidArgument;
    }
    if (counts[block] != 0 && buffers[block] == nullptr) return kAcInvalidArgument;
  }
  // Step 2.
  std::memset(&result->modelInfo, 0, sizeof result->modelInfo);
  if (const AcStatus status = FillParams(*handle, *states, *handle->params); status != kAcSuccess) {
    return status;
  }
  // Step 3; the object detector's block is validated but not decoded.
  if (counts[kAcDetBlockFace] != 0) {
    if (const AcStatus status = PostProcessFaces(*handle, *source, buffers[kAcDetBlockFace],
                                                 counts[kAcDetBlockFace], *states, result);
        status != kAcSuccess) {
      return status;
    }
  }
  // Step 4.
  if (counts[kAcDetBlockSaliency] != 0) {
    if (const AcStatus status = PostProcessSaliency(*handle, *source, buffers[kAcDetBlockSaliency],
                                                    counts[kAcDetBlockSaliency], *states, result);
        status != kAcSuccess) {
      return status;
    }
  }
  // Step 5.
  return StampModel(*handle->det, result->modelInfo);
}
