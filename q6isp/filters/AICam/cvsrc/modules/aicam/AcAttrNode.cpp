// The attribute node's initialisation, its parameters and its owned tables: the bin centres of
// the pitch, yaw and roll outputs (and the roll centres' cosines and sines), and one float array
// per output for its dequantised values.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAttrNode.h"

#include <cmath>
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/attr_common.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace {

using ac_attr::kLogSource;
namespace data = q6isp::board174::aicam_nodes;

constexpr float kPi = 3.14159265358979323846f;

float* AllocateFloats(uint32_t count) {
  return static_cast<float*>(_vrnMalloc(sizeof(float) * (count == 0 ? 1 : count)));
}

void Free(float*& array) {
  if (array != nullptr) _vrnFree(array);
  array = nullptr;
}

/// Centre i of n bins over [lower, upper]: lower + step / 2 + i x step.
void BinCentres(const float range[2], uint32_t count, float* centres) {
  const float upper = range[0];
  const float lower = range[1];
  const float step = (upper - lower) / static_cast<float>(count);
  for (uint32_t i = 0; i < count; ++i) {
    centres[i] = lower + step / 2 + static_cast<float>(i) * step;
  }
}

}  // namespace

namespace ac_attr {

AcStatus CheckState(const AcAttrNodeState* state, int line) {
  if (state->version == kAcNodeStateVersion) return kAcSuccess;
  CLogger::Error(vrn::prefix::kError, kLogSource, static_cast<size_t>(line),
                 "Incorrect attr node state version (%u vs %u)\n", state->version,
                 kAcNodeStateVersion);
  return kAcStateVersionMismatch;
}

}  // namespace ac_attr

AcStatus AcAttrNode::init(const uint8_t* config, AcAttrNodeState* state) {
  if (const AcStatus status = ac_attr::CheckState(state, __LINE__); status != kAcSuccess) {
    return status;
  }
  releaseBuffers();
  if (config == nullptr) {
    constexpr size_t kLength = sizeof data::kAcAttrNodeConfigDefaultRawData;
    if (kLength != sizeof(AcAttrNodeConfig)) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "Incorrect kAcAttrNodeConfigDefaultRawData_len (expected %d, actual %d)\n",
                     static_cast<int>(sizeof(AcAttrNodeConfig)), static_cast<int>(kLength));
      return kAcConfigLength;
    }
    config = data::kAcAttrNodeConfigDefaultRawData;
  }
  std::memcpy(&config_, config, sizeof config_);
  return AllocateBuffers();
}

AcStatus AcAttrNode::AllocateBuffers() {
  const uint32_t pitchBins = config_.outputChannels[kAcAttrPitch];
  const uint32_t yawBins = config_.outputChannels[kAcAttrYaw];
  const uint32_t rollBins = config_.outputChannels[kAcAttrRoll];
  pitchCentres_ = AllocateFloats(pitchBins);
  yawCentres_ = AllocateFloats(yawBins);
  rollCentres_ = AllocateFloats(rollBins);
  rollCos_ = AllocateFloats(rollBins);
  rollSin_ = AllocateFloats(rollBins);
  bool allocated = pitchCentres_ != nullptr && yawCentres_ != nullptr && rollCentres_ != nullptr &&
                   rollCos_ != nullptr && rollSin_ != nullptr;
  // One float an element: as many as the output has channels, each of one value here.
  for (uint32_t k = 0; k < kAcAttrOutputs; ++k) {
    const uint32_t elements =
        config_.outputChannels[k] * config_.outputHeights[k] * config_.outputWidths[k];
    outputValues_[k] = AllocateFloats(elements);
    allocated = allocated && outputValues_[k] != nullptr;
  }
  if (!allocated) {
    releaseBuffers();
    return kAcInvalidArgument;
  }

  BinCentres(config_.pitchRange, pitchBins, pitchCentres_);
  BinCentres(config_.yawRange, yawBins, yawCentres_);
  BinCentres(config_.rollRange, rollBins, rollCentres_);
  for (uint32_t i = 0; i < rollBins; ++i) {
    const float radians = rollCentres_[i] * kPi / 180;
    rollCos_[i] = std::cos(radians);
    rollSin_[i] = std::sin(radians);
  }
  return kAcSuccess;
}

void AcAttrNode::releaseBuffers() {
  Free(pitchCentres_);
  Free(yawCentres_);
  Free(rollCentres_);
  Free(rollCos_);
  Free(rollSin_);
  for (float*& values : outputValues_) Free(values);
}

AcStatus AcAttrNode::getParams(const AcAttrNodeState* state, AcAttrParams* params) const {
  if (const AcStatus status = ac_attr::CheckState(state, __LINE__); status != kAcSuccess) {
    return status;
  }
  *params = {};
  params->smileThreshold = config_.smileThreshold;
  params->blinkThreshold = config_.blinkThreshold;
  params->inputWidth = config_.inputWidth;
  params->inputHeight = config_.inputHeight;
  params->inputChannels = config_.inputChannels;
  params->inputBatchSize = ac_attr::Round64(config_.inputChannels * config_.inputWidth) *
                           config_.inputHeight * ac_attr::kMaxBatch;
  uint32_t faceBytes = 0;
  for (uint32_t k = 0; k < kAcAttrOutputs; ++k) {
    params->outputWidths[k] = config_.outputWidths[k];
    params->outputHeights[k] = config_.outputHeights[k];
    params->outputChannels[k] = config_.outputChannels[k];
    params->outputTypes[k] = config_.outputTypes[k];
    params->outputScales[k] = config_.outputScales[k];
    faceBytes += config_.outputChannels[k] * config_.outputHeights[k] *
                 ac_attr::OutputStride(config_.outputTypes[k], config_.outputWidths[k]);
  }
  params->outputBatchSize = ac_attr::kMaxBatch * faceBytes;
  std::memcpy(params->outputNames, config_.outputNames, sizeof params->outputNames);
  std::memcpy(params->procedureNames, config_.procedureNames, sizeof params->procedureNames);
  return kAcSuccess;
}
