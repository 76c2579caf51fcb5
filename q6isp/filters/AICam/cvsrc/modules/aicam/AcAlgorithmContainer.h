// The algorithm nodes of one camera channel of the AI-camera filter: the detection handle with its
// saliency node, the tracker and the attribute node. The container owns their handles, states,
// parameters and network-buffer views, hands each node its buffers and the frame's controls,
// keeps the saliency schedule, and saves and restores the tracker's state for replay. It computes
// nothing itself and runs on the filter's task only.
//
// Every operation answers the node's status and keeps it as that node's last status; failures are
// logged while the debug level is 10 or more. The tracker's and the attribute node's creation
// failures stop the processor.
#pragma once

#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_symbol_buffer.h"

namespace q6isp::wire {
struct sCIspDervoDebugTrkExtState;
}

class AcAlgorithmContainer {
 public:
  /// `everyFrame`: the tracker runs the detector on every frame.
  explicit AcAlgorithmContainer(bool everyFrame);
  ~AcAlgorithmContainer();
  AcAlgorithmContainer(const AcAlgorithmContainer&) = delete;
  AcAlgorithmContainer& operator=(const AcAlgorithmContainer&) = delete;

  AcStatus StartDet();
  AcStatus StopDet();
  AcStatus StartTrk();
  /// Brings the tracker back to its started state, with no objects.
  AcStatus RestartTrk();
  AcStatus StopTrk();
  AcStatus StartAttr();
  /// Destroys the attribute handle.
  AcStatus StopAttr();

  /// Copies the output offsets of the detection table (at most 42) and the saliency table (1).
  void DetSetOffset(const sCIspSymbolBuffer& detection, const sCIspSymbolBuffer& saliency);
  /// Copies the seven output offsets of the attribute table.
  void AttrSetOffset(const sCIspSymbolBuffer& attributes);

  /// Decodes the detection and saliency outputs that the tables name (a table with base 0 did
  /// not run) into `result`; `runSaliencyBox` enables the salient-object search.
  AcStatus DetPostProcess(const AcDetControl& control, AcResult* result,
                          const sCIspSymbolBuffer& detection, const sCIspSymbolBuffer& saliency,
                          bool runSaliencyBox);
  /// Saliency runs on the 1st, 3rd, 5th… call after a start or stop of detection.
  AcStatus GetSalScheduleInfo(AcSalScheduleInfo* info);
  AcStatus TrkGetDetScheduleInfo(AcTrkDetScheduleInfo* info);
  AcStatus TrkPreProcess(const AcTrkControl& control, AcResult* result,
                         AcTrkNetInputCropControls* crops);
  AcStatus TrkPostProcess(const AcTrkControl& control, AcResult* result);
  /// Stores the result's face count as the output layout word, then prepares the face crops.
  AcStatus AttrPreProcess(const AcAttrControl& control, AcResult* result,
                          AcAttrNetInputCropControls* crops);
  /// Fills the faces' attributes; answers 0 whatever the node answers.
  AcStatus AttrPostProcess(const AcAttrControl& control, AcResult* result);

  /// The tracker's state regions into the debug block's tracker section, and back.
  AcStatus TrkSaveExtState(q6isp::wire::sCIspDervoDebugTrkExtState* section);
  AcStatus TrkRestoreExtState(const q6isp::wire::sCIspDervoDebugTrkExtState* section);

  /// This channel shares `owner`'s attribute batches: their addresses and sizes, so that the
  /// output size is the network's own and not the parameters' batch size.
  void TakeAttrBuffers(const AcAlgorithmContainer& owner);
  /// This channel shares `owner`'s search-crop and exemplar-crop buffers.
  void TakeTrkCropBuffers(const AcAlgorithmContainer& owner);

  // What the filter fills in and cuts crops into.
  const AcDetParams& DetParams() const { return detParams_; }
  const AcTrkParams& TrkParams() const { return trkParams_; }
  AcTrkNetBufferPointers& TrkBufferPointers() { return trkPointers_; }
  const AcTrkNetBuffers& TrkNetBuffers() const { return *trkBuffers_; }
  const AcAttrParams& AttrParams() const { return attrParams_; }
  AcAttrNetBufferPointers& AttrBufferPointers() { return attrPointers_; }
  const AcAttrNetBuffers& AttrNetBuffers() const { return *attrBuffers_; }

 private:
  static constexpr uint32_t kDefaultDebugLevel = 20;
  static constexpr uint32_t kSaliencyPeriod = 2;

  /// Keeps `status`; logs `format` with it when it is a failure.
  AcStatus Checked(AcStatus status, const char* format, int line) const;

  uint32_t debugLevel_ = kDefaultDebugLevel;

  AcDetHandle* det_ = nullptr;
  uint8_t detCreationArgument_ = 0;  ///< Non-null for the node, not read.
  AcStatus detStatus_ = kAcSuccess;
  AcDetNodeStates detStates_{};
  AcDetParams detParams_{};
  uint32_t detOffsets_[kAcDetNumOutputs] = {};
  uint32_t salOffset_ = 0;

  AcTrkHandle* trk_ = nullptr;
  uint8_t trkCreationArgument_ = 0;  ///< The every-frame flag.
  AcStatus trkStatus_ = kAcSuccess;
  AcTrkNodeState* trkState_ = nullptr;
  AcTrkExtStateRegions trkRegions_{};
  AcTrkNetBuffers* trkBuffers_ = nullptr;
  AcTrkParams trkParams_{};
  AcTrkNetBufferPointers trkPointers_{};

  AcAttrHandle* attr_ = nullptr;
  uint8_t attrCreationArgument_ = 0;  ///< Not read.
  AcStatus attrStatus_ = kAcSuccess;
  AcAttrNodeState* attrState_ = nullptr;
  AcAttrNetBuffers* attrBuffers_ = nullptr;
  AcAttrNetBufferPointers attrPointers_{};
  AcAttrParams attrParams_{};  ///< Where StartAttr reads the batch sizes, off the task's stack.

  uint32_t salPeriod_ = kSaliencyPeriod;
  uint32_t salCounter_ = 0;
};
