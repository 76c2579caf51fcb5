// What the decoded-picture buffers of both codecs share. For each frame, in coding order, a buffer
// says which slot takes the reconstruction and which slots are the references. It only moves
// addresses, and belongs to one controller's task.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/dpb/PictureList.h"
#include "cendro2/ratecontrol/RateController.h"

namespace cendro {

/// The buffer's answer for one frame.
struct ReferenceFrameInfoData {
  struct Reference {
    /// A luma address of 0 means that there is none.
    SlotBuffers buffers;
    /// Its frame number, or its POC where the buffer goes by those.
    uint32_t number;
  };

  /// An H.264 list modification: nothing when the type is Invalid.
  struct Reordering {
    ReferenceType PictureTypeToReorder;
    uint32_t abs_diff_pic_num_minus1;
  };

  bool IsThisFrameNonReference;
  SlotBuffers reconstruction;
  Reference references[kReferenceLists][kReferencesPerList];
  /// For the first two references of list 0.
  Reordering reorderings[2];
  std::array<uint32_t, kSideBlockWords> side_block;
};

/// A frame as the controller hands it to the buffer.
struct _sCENDROFrameInfo {
  /// The buffer fills in `droppableHint` and `isNonReference`.
  RCFrameInfo info;
  uint32_t ui32IdrPeriod;
  /// The number under which rate control knows the frame's time stamp.
  uint32_t timing_number;
  DataRateLimit limits[kDataRateLimits];
};

struct DpbFormat {
  uint32_t width;
  uint32_t height;
  /// Names the client in messages.
  uint32_t instance_id;
  /// Two side blocks take turns.
  bool two_side_blocks;
  bool compressed_references;
  uint32_t bit_depth;
};

class CCENDROCommonDPB {
 public:
  /// The bytes from a slot's luma to its chroma, and from its side buffer to the second plane.
  struct PlaneSizes {
    uint32_t luma;
    uint32_t side;
  };

  CCENDROCommonDPB(const CCENDROCommonDPB&) = delete;
  CCENDROCommonDPB& operator=(const CCENDROCommonDPB&) = delete;

  /// Takes the slots of one pass, and empties its list. False, with nothing changed, if the level
  /// allows fewer references, there is no such pass or a slot it would use has no address.
  [[nodiscard]] bool ProvideReferenceFrames(uint32_t num_ref_frame, const ReferenceBuffers& buffers,
                                            uint32_t lookAheadPassIndex);

  /// The pass of the calls that follow.
  void SelectPass(uint32_t pass) {
    pass_ = pass != 0;
    m_ctx_ = &contexts_[pass_];
  }

  const PlaneSizes& plane_sizes() const { return planes_; }

 protected:
  struct Limit {
    uint32_t m_MaxDpbSizeForThisProfileAndLevel;
    uint32_t profile;
    uint32_t level;
  };

  struct PassContext {
    PictureList pictures;
    /// Frames handled since the last IDR, failed ones too.
    uint32_t FrameNumberFromIDR;
    std::array<uint32_t, kFixedBuffers> fixed;
    std::array<std::array<uint32_t, kSideBlockWords>, 2> side_blocks;
    unsigned side_block_index;
  };

  /// Entries of the list by list and position, or kNoReference.
  using ReferenceIndices = std::array<std::array<uint32_t, kReferencesPerList>, kReferenceLists>;
  static constexpr ReferenceIndices kNoIndices = {
      {{kNoReference, kNoReference, kNoReference, kNoReference},
       {kNoReference, kNoReference, kNoReference, kNoReference}}};

  CCENDROCommonDPB(const DpbFormat& format, Limit limit, PlaneSizes planes, Trace log)
      : format_(format), limit_(limit), planes_(planes), log_(log) {}
  ~CCENDROCommonDPB() = default;

  /// `block_rows` counts rows of 8 pixels, with one to spare.
  static PlaneSizes CompressedPlanes(const DpbFormat& format, uint32_t block_rows);

  unsigned pass() const { return pass_; }
  PassContext& context() { return *m_ctx_; }
  const PassContext& context() const { return *m_ctx_; }
  PictureList& pictures() { return context().pictures; }
  const Trace& log() const { return log_; }

  static void SetDroppableHint(_sCENDROFrameInfo& frame);
  /// Overrules rate control where the frame's type or the list's state forbids its choice.
  void Vet(_sCENDROFrameInfo& frame, ReferenceIndices& indices) const;
  DpbEntry& BeginAtIdr(const _sCENDROFrameInfo& frame, ReferenceFrameInfoData& result);
  void TakeSideBlock(ReferenceFrameInfoData& result);
  /// Makes `slot` the frame's reconstruction, and a reference unless the frame is none.
  [[nodiscard]] bool Mark(DpbEntry& slot, const _sCENDROFrameInfo& frame,
                          ReferenceFrameInfoData& result);
  void setRefPointers(ReferencePointers& pointers, const ReferenceFrameInfoData& result) const;

 private:
  void DPBSanityCheck(RCFrameInfo& frame, uint32_t& first_index) const;
  PicturePointers PointersTo(const SlotBuffers& buffers) const;

  const DpbFormat format_;
  const Limit limit_;
  const PlaneSizes planes_;
  const Trace log_;
  std::array<PassContext, CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES> contexts_{};
  unsigned pass_ = 0;
  /// The context of `pass_`.
  PassContext* m_ctx_ = &contexts_[0];
};

}  // namespace cendro
