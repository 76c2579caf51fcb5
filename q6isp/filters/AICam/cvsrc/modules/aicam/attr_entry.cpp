// The attribute node's plain entry points, which the algorithm container calls. The handle holds
// the node, its cached parameters and its own views of the output batch for post-processing.
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAttrNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/attr_common.h"
#include "vrn/core/CLogger.h"

// Wraps an attribute node behind plain functions that check their pointers and pass on the node's
// status. Creation initialises the node and caches its parameters, which both processing calls use
// to lay views over the caller's batches. Pre-processing cuts the crops and records in the state
// which are valid; after the network has run, post-processing reads the outputs back into the
// faces. Both calls need the same state and the same faces in the same order, because index i ties
// together a crop, its valid flag, its outputs and its face.
struct AcAttrHandle {
  AcAttrNode* node;
  AcAttrParams params;
  AcAttrNetBuffers buffers;
};

namespace {

using ac_attr::kLogSource;

/// Stamps the attribute model into the result's model information.
AcStatus StampModel(const AcAttrNodeConfig& config, AcResult* result) {
  AcModelInfo& info = result->modelInfo;
  // The count is also the next free index, so it must be below the maximum before anything is
  // written: at 2, entry 2 is filled and the count becomes 3.
  if (info.numModels >= kAcMaxModels) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "AcResult modelInfo.numModels (%d) out of bounds!\n",
                   static_cast<int>(info.numModels));
    return kAcInvalidArgument;
  }
  std::strncpy(info.commitHash, AcCommitHash(), kAcModelTextSize);
  std::strncpy(info.modelNames[info.numModels], "attr", kAcModelTextSize);
  // Copies the full field whatever the text's length, so the configured version must span
  // kAcModelTextSize bytes.
  std::memcpy(info.modelVersions[info.numModels], config.version, kAcModelTextSize);
  ++info.numModels;
  return kAcSuccess;
}

}  // namespace

AcStatus AcAttrCreate(AcAttrHandle** handle, const void* creationArgument, AcAttrNodeState* state) {
  if (handle == nullptr || creationArgument == nullptr || state == nullptr) {
    return kAcInvalidArgument;
  }
  auto* created = new AcAttrHandle{};
  created->node = new AcAttrNode;
  *state = {};
  // Set after the clearing, which would wipe it; pre- and post-processing refuse a state whose
  // version fails CheckState.
  state->version = kAcNodeStateVersion;
  AcStatus status = created->node->init(nullptr, state);
  if (status == kAcSuccess) status = created->node->getParams(state, &created->params);
  // On failure the caller's handle stays unwritten, but the state has already been reset.
  if (status != kAcSuccess) {
    delete created->node;
    delete created;
    return status;
  }
  *handle = created;
  return kAcSuccess;
}

AcStatus AcAttrDestroy(AcAttrHandle* handle) {
  if (handle == nullptr || handle->node == nullptr) return kAcInvalidArgument;
  delete handle->node;  // Frees its arrays.
  delete handle;
  return kAcSuccess;
}

AcStatus AcAttrGetParams(AcAttrHandle* handle, AcAttrNodeState* state, AcAttrParams* params) {
  if (handle == nullptr || state == nullptr || params == nullptr) return kAcInvalidArgument;
  *params = handle->params;
  return kAcSuccess;
}

AcStatus AcAttrPreProcess(AcAttrHandle* handle, const AcAttrControl* control,
                          const AcResult* result, AcAttrNodeState* state,
                          const AcAttrNetBufferPointers* pointers,
                          AcAttrNetInputCropControls* crops, AcAttrNetBuffers* buffers) {
  if (handle == nullptr || handle->node == nullptr || control == nullptr || result == nullptr ||
      state == nullptr || pointers == nullptr || crops == nullptr || buffers == nullptr) {
    return kAcInvalidArgument;
  }
  const AcAttrNode& node = *handle->node;
  // More than 10 faces or too small a batch ends the call here, before any crop is written.
  if (const AcStatus status =
          node.setUpNetBuffers(result->numFaces, pointers, &handle->params, buffers);
      status != kAcSuccess) {
    return status;
  }
  return node.preProcess(control->width, control->height, &control->pyramid, result->faces,
                         result->numFaces, state, buffers, crops);
}

AcStatus AcAttrPostProcess(AcAttrHandle* handle, const AcAttrControl* control,
                           const AcAttrNetBufferPointers* pointers, AcAttrNodeState* state,
                           AcResult* result) {
  if (handle == nullptr || handle->node == nullptr || control == nullptr || pointers == nullptr ||
      state == nullptr || result == nullptr) {
    return kAcInvalidArgument;
  }
  AcAttrNode& node = *handle->node;
  // These views go into the handle, because pre-processing filled the caller's buffers instead.
  AcStatus status =
      node.setUpNetBuffers(result->numFaces, pointers, &handle->params, &handle->buffers);
  if (status != kAcSuccess) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "AcAttrNode::setUpNetBuffers failed!\n");
    return status;
  }
  for (uint32_t i = 0; i < result->numFaces; ++i) {
    // A face with an invalid crop also returns success, with its flags cleared, so the loop goes
    // on; a real error leaves earlier faces already updated.
    status =
        node.postProcess(handle->buffers.outputs[i], kAcAttrOutputs, state, &result->faces[i], i);
    if (status != kAcSuccess) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "AcAttrNode::postProcess() failed!\n");
      return status;
    }
  }
  // Reached only once every face has succeeded, also with zero faces; a full model list still
  // fails the call after the attributes are written.
  return StampModel(node.config(), result);
}
