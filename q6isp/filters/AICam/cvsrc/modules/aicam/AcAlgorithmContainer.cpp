// The algorithm container's life cycle and per-frame calls: each is one node call with the
// container's states, buffers and parameters, its status kept as the node's last and logged on
// failure. The tracker's state regions for replay are in container_trk_ext_state.cpp.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"

#include <algorithm>

#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "acallcpp";

}  // namespace

AcStatus AcAlgorithmContainer::Checked(AcStatus status, const char* format, int line) const {
  if (status != kAcSuccess && debugLevel_ >= static_cast<uint32_t>(vrn::kErrorLevel)) {
    CLogger::Error(vrn::prefix::kError, kLogSource, static_cast<size_t>(line), format, status);
  }
  return status;
}

AcAlgorithmContainer::AcAlgorithmContainer(bool everyFrame) {
  detStatus_ = Checked(AcDetCreate(&det_, &detCreationArgument_, &detStates_),
                       "AcDetCreate failed (%d)!\n", __LINE__);

  trkState_ = new AcTrkNodeState{};
  trkBuffers_ = new AcTrkNetBuffers{};
  trkCreationArgument_ = everyFrame ? 1 : 0;
  trkStatus_ = Checked(AcTrkCreate(&trk_, &trkCreationArgument_, trkState_),
                       "AcTrkCreate failed (%d)!\n", __LINE__);
  VRN_ASSERT_TEXT(trkStatus_ == kAcSuccess, "0");

  attrState_ = new AcAttrNodeState{};
  attrBuffers_ = new AcAttrNetBuffers{};
  attrStatus_ = Checked(AcAttrCreate(&attr_, &attrCreationArgument_, attrState_),
                        "AcAttrCreate failed (%d)!\n", __LINE__);
  VRN_ASSERT_TEXT(attrStatus_ == kAcSuccess, "0");
}

AcAlgorithmContainer::~AcAlgorithmContainer() {
  detStatus_ = Checked(AcDetDestroy(det_), "AcDetDestroy failed (%d)!\n", __LINE__);
  trkStatus_ = Checked(AcTrkDestroy(trk_), "AcTrkDestroy failed (%d)!\n", __LINE__);
  delete trkState_;
  delete attrState_;
  delete trkBuffers_;
  delete attrBuffers_;
}

AcStatus AcAlgorithmContainer::StartDet() {
  detStatus_ = Checked(AcDetGetParams(det_, &detStates_, &detParams_),
                       "AcDetGetParams failed (%d)!\n", __LINE__);
  if (detStatus_ != kAcSuccess) return detStatus_;
  detStatus_ = Checked(AcDetStart(det_, &detStates_), "AcDetStart failed (%d)!\n", __LINE__);
  if (detStatus_ != kAcSuccess) return detStatus_;
  detStatus_ =
      Checked(AcDetUseLowThresholds(det_, true), "AcDetUseLowThresholds failed (%d)!\n", __LINE__);
  if (detStatus_ == kAcSuccess) salCounter_ = 0;
  return detStatus_;
}

AcStatus AcAlgorithmContainer::StopDet() {
  detStatus_ = Checked(AcDetStop(det_, &detStates_), "AcDetStop failed (%d)!\n", __LINE__);
  if (detStatus_ == kAcSuccess) salCounter_ = 0;
  return detStatus_;
}

AcStatus AcAlgorithmContainer::StartTrk() {
  trkStatus_ = Checked(AcTrkGetParams(trk_, trkState_, &trkParams_),
                       "AcTrkGetParams failed (%d)!\n", __LINE__);
  if (trkStatus_ != kAcSuccess) return trkStatus_;
  trkPointers_.searchCrops.size = trkParams_.searchInputSize;
  trkPointers_.exemplarCrops.size = trkParams_.exemplarInputSize;
  trkPointers_.kernels.size = trkParams_.kernelSize;
  trkPointers_.scoreMaps.size = trkParams_.scoreMapSize;
  trkStatus_ = AcTrkStop(trk_, trkState_);
  trkStatus_ = Checked(AcTrkStart(trk_, trkState_), "AcTrkStart failed (%d)!\n", __LINE__);
  if (trkStatus_ != kAcSuccess) return trkStatus_;
  trkStatus_ = Checked(AcTrkDetUseLowThresholds(trk_, true),
                       "AcTrkDetUseLowThresholds failed (%d)!\n", __LINE__);
  return trkStatus_;
}

AcStatus AcAlgorithmContainer::RestartTrk() {
  struct Step {
    AcStatus status;
    const char* format;
  };
  const Step steps[] = {
      {AcTrkStop(trk_, trkState_), "AcTrkStop failed (%d)!\n"},
      {AcTrkStart(trk_, trkState_), "AcTrkStart failed (%d)!\n"},
      {AcTrkDetUseLowThresholds(trk_, true), "AcTrkDetUseLowThresholds failed (%d)!\n"},
  };
  const Step* lastFailure = nullptr;
  for (const Step& step : steps) {
    if (step.status != kAcSuccess) lastFailure = &step;
  }
  trkStatus_ = lastFailure == nullptr ? kAcSuccess
                                      : Checked(lastFailure->status, lastFailure->format, __LINE__);
  return trkStatus_;
}

AcStatus AcAlgorithmContainer::StopTrk() {
  trkStatus_ = Checked(AcTrkStop(trk_, trkState_), "AcTrkStop failed (%d)!\n", __LINE__);
  return trkStatus_;
}

AcStatus AcAlgorithmContainer::StartAttr() {
  attrStatus_ = AcAttrGetParams(attr_, attrState_, &attrParams_);
  if (attrStatus_ == kAcSuccess) {
    attrPointers_.input.size = attrParams_.inputBatchSize;
    attrPointers_.output.size = attrParams_.outputBatchSize;
  }
  return attrStatus_;
}

AcStatus AcAlgorithmContainer::StopAttr() {
  attrStatus_ = Checked(AcAttrDestroy(attr_), "AcStopAttr failed (%d)!\n", __LINE__);
  attr_ = nullptr;
  return attrStatus_;
}

void AcAlgorithmContainer::DetSetOffset(const sCIspSymbolBuffer& detection,
                                        const sCIspSymbolBuffer& saliency) {
  const uint32_t outputs = std::min(detection.count, kAcDetNumOutputs);
  for (uint32_t i = 0; i < outputs; ++i) detOffsets_[i] = detection.entries[i].offset;
  if (saliency.count >= 1) salOffset_ = saliency.entries[0].offset;
}

void AcAlgorithmContainer::AttrSetOffset(const sCIspSymbolBuffer& attributes) {
  for (uint32_t k = 0; k < kAcAttrOutputs; ++k) {
    attrPointers_.outputOffsets[k] = attributes.entries[k].offset;
  }
}

void AcAlgorithmContainer::TakeAttrBuffers(const AcAlgorithmContainer& owner) {
  attrPointers_.input = owner.attrPointers_.input;
  attrPointers_.output = owner.attrPointers_.output;
}

void AcAlgorithmContainer::TakeTrkCropBuffers(const AcAlgorithmContainer& owner) {
  trkPointers_.searchCrops = owner.trkPointers_.searchCrops;
  trkPointers_.exemplarCrops = owner.trkPointers_.exemplarCrops;
}

AcStatus AcAlgorithmContainer::DetPostProcess(const AcDetControl& control, AcResult* result,
                                              const sCIspSymbolBuffer& detection,
                                              const sCIspSymbolBuffer& saliency,
                                              bool runSaliencyBox) {
  // A table whose base is 0 did not run this frame: its block is absent.
  AcDetNetOutputs outputs{};
  outputs.base[kAcDetBlockFace] = AcPointerOf(detection.base);
  outputs.length[kAcDetBlockFace] = detection.base != 0 ? detection.totalSize : 0;
  outputs.offsets[kAcDetBlockFace] = detOffsets_;
  outputs.count[kAcDetBlockFace] = detection.base != 0 ? detection.count : 0;
  outputs.base[kAcDetBlockSaliency] = AcPointerOf(saliency.base);
  outputs.length[kAcDetBlockSaliency] = saliency.base != 0 ? saliency.totalSize : 0;
  outputs.offsets[kAcDetBlockSaliency] = &salOffset_;
  outputs.count[kAcDetBlockSaliency] = saliency.base != 0 ? saliency.count : 0;

  (void)AcDetSetRunSaliencyObjectDetection(det_, runSaliencyBox);
  detStatus_ = Checked(AcDetPostProcess(det_, &control, &outputs, &detStates_, result),
                       "AcDetPostProcess failed (%d)!\n", __LINE__);
  return detStatus_;
}

AcStatus AcAlgorithmContainer::GetSalScheduleInfo(AcSalScheduleInfo* info) {
  info->runSaliency = salCounter_ == 0 ? 1 : 0;
  if (++salCounter_ >= salPeriod_) salCounter_ = 0;
  return kAcSuccess;
}

AcStatus AcAlgorithmContainer::TrkGetDetScheduleInfo(AcTrkDetScheduleInfo* info) {
  trkStatus_ = AcTrkGetDetScheduleInfo(trk_, trkState_, info);
  return trkStatus_;
}

AcStatus AcAlgorithmContainer::TrkPreProcess(const AcTrkControl& control, AcResult* result,
                                             AcTrkNetInputCropControls* crops) {
  trkStatus_ =
      Checked(AcTrkPreProcess(trk_, &control, result, trkState_, &trkPointers_, crops, trkBuffers_),
              "AcTrkPreProcess failed (%d)!\n", __LINE__);
  return trkStatus_;
}

AcStatus AcAlgorithmContainer::TrkPostProcess(const AcTrkControl& control, AcResult* result) {
  trkStatus_ = AcTrkPostProcess(trk_, &control, &trkPointers_, trkState_, result);
  return trkStatus_;
}

AcStatus AcAlgorithmContainer::AttrPreProcess(const AcAttrControl& control, AcResult* result,
                                              AcAttrNetInputCropControls* crops) {
  attrPointers_.layout = result->numFaces;
  attrStatus_ = Checked(
      AcAttrPreProcess(attr_, &control, result, attrState_, &attrPointers_, crops, attrBuffers_),
      "AcAttrPreProcess failed (%d)!\n", __LINE__);
  return attrStatus_;
}

AcStatus AcAlgorithmContainer::AttrPostProcess(const AcAttrControl& control, AcResult* result) {
  attrStatus_ = Checked(AcAttrPostProcess(attr_, &control, &attrPointers_, attrState_, result),
                        "AcAttrPostProcess failed (%d)!\n", __LINE__);
  return kAcSuccess;
}
