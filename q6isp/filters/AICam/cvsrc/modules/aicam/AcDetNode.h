// The detection node: the face-detection network's 42 outputs of one frame become at most ten
// faces and nine objects of the frame's `AcResult`, normalised boxes scaled to the network input's
// pixels. Decoding (AcDetBboxCoder.h) and suppression (ac_det_rect_suppression.h) run on arrays
// allocated once at initialisation, so a frame allocates nothing. The node runs on its caller's
// task and holds no lock; its state words (AcDetNodeState) are the caller's.
#pragma once

#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetBboxCoder.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNodeConfig.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

/// Object types of the result by class id; ids without an entry give 0.
uint32_t acDetObjectTypeOfClass(uint32_t classId);

class AcDetNode {
 public:
  /// Zeroed, with an empty location stack.
  AcDetNode();
  /// Frees the candidate array, both anchor lists, the two probability buffers and the stack.
  ~AcDetNode();
  AcDetNode(const AcDetNode&) = delete;
  AcDetNode& operator=(const AcDetNode&) = delete;

  /// Installs `config`, or without one the built-in configuration of `net`, and sizes the arrays.
  [[nodiscard]] AcStatus init(const AcDetNodeConfig* config, AcDetNodeState* state, AcDetNet net);
  /// Fills slot `slot` of `params`: the input description and the 42 output descriptions.
  [[nodiscard]] AcStatus getParams(const AcDetNodeState* state, AcDetParams* params,
                                   uint32_t slot) const;
  /// Selects the low (true) or the high score-threshold set.
  void useLowThresholds(bool flag);
  /// Decodes one frame's outputs into `result`'s faces and objects. `count` is not read: the
  /// configuration fixes the 42 buffers.
  AcStatus postProcessDet(const BmBuffer* outputs, uint32_t count, AcDetNodeState* state,
                          AcResult* result);

  const AcDetNodeConfig& config() const { return config_; }

 private:
  [[nodiscard]] AcStatus ValidateConfig(const AcDetNodeConfig& config) const;
  [[nodiscard]] bool AllocateArrays();
  void SetLogitThresholds(const float* probabilities);
  void TakeViews(const BmBuffer* outputs);
  [[nodiscard]] uint32_t Decode();
  /// The decoder's records become `AcDetRect`s in key order.
  void SortAndConvert(uint32_t count);
  [[nodiscard]] bool CandidatesOverflow(uint32_t count) const;
  [[nodiscard]] uint32_t Suppress(uint32_t count);
  [[nodiscard]] uint32_t KeepAboveThreshold(uint32_t count);
  void WriteResults(uint32_t kept, AcResult* result) const;
  [[nodiscard]] const float* SelectedThresholds() const;

  AcDetNodeConfig config_;
  float* anchorWidths_ = nullptr;  ///< All anchors of all scales, scale order; pixels.
  float* anchorHeights_ = nullptr;
  uint32_t totalAnchors_ = 0;
  float logitThresholds_[kAcDetNumClassIds];
  AcDetRect* candidates_ = nullptr;
  uint32_t candidateCapacity_ = 0;
  AcDetOutputViews views_;
  BmBuffer rollProbabilities_;  ///< numRollBins floats from the framework heap.
  BmBuffer yawProbabilities_;
  uint8_t useLowThresholds_ = 0;
  AcLocationStack stack_;
};
