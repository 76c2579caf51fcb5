// The decoded-picture buffer of an HEVC client: up to four references a list, chosen by rate
// control or named by their picture order counts. A client has a second one for a separate LRME
// stage, which works on another frame than the pipe does.
#pragma once

#include <array>
#include <optional>

#include "cendro2/dpb/CCENDROCommonDPB.h"

namespace cendro {

/// A data-rate limit as the client words it.
struct DataRateRequest {
  uint32_t bytes;
  /// In 0.1 ms.
  uint32_t window;
};

struct H265ManageDPBBufferParams : _sCENDROFrameInfo {
  /// Each list ends at its first kNoPoc.
  using PocList = std::array<uint32_t, kReferencesPerList>;

  /// The buffer turns these into `limits`, and lowers `info.bitrate` to what they allow, and
  /// with it the bit rate of the host's update record at `update_bitrate` when there is one.
  DataRateRequest limit_requests[kDataRateLimits];
  uint32_t* update_bitrate = nullptr;
  uint32_t poc;
  uint16_t temporal_id;
  uint16_t layer;
  /// For a buffer that goes by order counts: the references, and what else must stay.
  PocList reference_pocs[kReferenceLists];
  PocList kept_pocs;

  // What the buffer answers beside the ReferenceFrameInfoData.

  /// How many references came between the IDR and each of the frame's; 0 where it has none.
  uint32_t reference_ordinals[kReferenceLists][kReferencesPerList];
  /// The first reference's frames since the IDR, or its order count.
  int32_t first_reference_poc;
  /// Set, and never cleared, for a frame that a player may drop.
  bool droppable;
};

class H265VideoEncoderDPB : public CCENDROCommonDPB {
 public:
  struct AnchorsFound {
    bool earlier;
    bool later;
  };

  struct FoundReference {
    uint32_t poc;
    uint16_t temporal_id;
    uint16_t layer;
  };

  H265VideoEncoderDPB(const DpbFormat& format, bool poc_driven, Trace log);

  /// Chooses the frame's references, and fills `result` and `pointers`. On failure `pointers` is
  /// stale and the frame must not be encoded. With `lrme_stage`, the references' companion buffers
  /// stay those that the LRME stage's buffer left in `result`.
  [[nodiscard]] bool ManageDPBBuffer(RateController& rate_control, H265ManageDPBBufferParams& frame,
                                     bool lrme_stage, ReferenceFrameInfoData& result,
                                     ReferencePointers& pointers);

  /// The same for the LRME stage's own buffer, with one reference a list, whose companion buffers
  /// are those of the nearest anchors before and after the frame `lrme_number` of `lrme_type`.
  [[nodiscard]] std::optional<AnchorsFound> ManageLrmeDPBBuffer(
      RateController& rate_control, H265ManageDPBBufferParams& frame, uint32_t lrme_number,
      FrameType lrme_type, ReferenceFrameInfoData& result, ReferencePointers& pointers);

  /// Saves the pass's state after a frame that is kept, or restores it after one that is dropped.
  void DPBContextBookkeeping(bool restore);

  // Searches for the builder of reference picture sets, newest first. `skip` is the
  // delta_poc_minus1 of a reference that was chosen already.

  /// An earlier I or P reference.
  std::optional<FoundReference> getValidRefPocForP(uint32_t poc, uint32_t max_temporal_id,
                                                   uint32_t least_poc,
                                                   std::optional<uint32_t> skip) const;
  /// A reference before or after `poc` whose layer and temporal id are below the limits.
  std::optional<FoundReference> getValidRefPoc(uint32_t poc, bool after, uint32_t layer_limit,
                                               uint32_t temporal_id_limit,
                                               std::optional<uint32_t> skip) const;

 private:
  using Frame = H265ManageDPBBufferParams;

  enum class Stage : uint8_t { kOnly, kPipeAfterLrme, kLrme };

  static PlaneSizes PlanesOf(const DpbFormat& format);

  bool Manage(RateController& rate_control, Frame& frame, Stage stage,
              ReferenceFrameInfoData& result, ReferencePointers& pointers);
  std::optional<ReferenceIndices> ChooseReferences(RateController& rate_control, Frame& frame,
                                                   Stage stage);
  std::optional<ReferenceIndices> IndicesByPoc(const Frame& frame, Stage stage);
  bool KeepOnly(const Frame& frame);
  uint32_t IndexOfReference(uint32_t poc) const;
  bool PlacePredicted(Frame& frame, const ReferenceIndices& indices, Stage stage,
                      ReferenceFrameInfoData& result);
  bool Refer(Frame& frame, unsigned list, unsigned position, uint32_t index, Stage stage,
             ReferenceFrameInfoData& result);
  AnchorsFound TakeAnchorCompanions(uint32_t number, FrameType type,
                                    ReferenceFrameInfoData& result) const;

  const bool poc_driven_;
  uint32_t last_idr_number_ = 0;
  std::array<PassContext, CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES> backups_{};
};

}  // namespace cendro
