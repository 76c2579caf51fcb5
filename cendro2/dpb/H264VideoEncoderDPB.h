// The decoded-picture buffer of an H.264 client: two forward references and one backward, and a
// sliding window.
#pragma once

#include "cendro2/dpb/CCENDROCommonDPB.h"

namespace cendro {

class H264VideoEncoderDPB : public CCENDROCommonDPB {
 public:
  H264VideoEncoderDPB(const DpbFormat& format, uint32_t profile_idc, uint32_t level_idc, Trace log);

  /// Asks rate control for the frame's references, and fills `result` and `pointers`. On failure
  /// `pointers` is stale and the frame must not be encoded.
  [[nodiscard]] bool ManageDPBBuffer(RateController& rate_control, _sCENDROFrameInfo frame,
                                     ReferenceFrameInfoData& result, ReferencePointers& pointers);

  /// Keeps the current pass's list and counts before a frame is placed.
  void KeepContext() { kept_ = context(); }
  /// Takes back the frame placed since `KeepContext`: it was refused after it entered, so it holds
  /// no reconstruction that a later frame could refer to.
  void TakeBackFrame() { context() = kept_; }

 private:
  struct Chosen {
    const DpbEntry* first;
    const DpbEntry* second;
  };

  static uint32_t MaxDpbSize(const DpbFormat& format, uint32_t level_idc);
  static PlaneSizes PlanesOf(const DpbFormat& format);

  ReferenceIndices AskRateControl(RateController& rate_control, _sCENDROFrameInfo& frame);
  void PlaceIdr(const _sCENDROFrameInfo& frame, ReferenceFrameInfoData& result);
  bool PlacePredicted(const _sCENDROFrameInfo& frame, const ReferenceIndices& indices,
                      ReferenceFrameInfoData& result);
  const DpbEntry* Refer(uint32_t index, ReferenceFrameInfoData::Reference& reference);
  bool Reorder(FrameType type, const ReferenceIndices& indices, Chosen chosen,
               ReferenceFrameInfoData& result);

  PassContext kept_{};
};

}  // namespace cendro
