// What the look-ahead pass learnt about the frames that the final pass is about to encode, and the
// verdict for the next one: spend more on it, or pay back what was spent.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/ratecontrol/StreamSettings.h"

namespace cendro {

/// A frame's bits: the final count, the entropy coder's early one, and what was booked for it.
struct FrameBits {
  uint32_t finalBits;
  uint32_t earlyBits;
  uint32_t bookedBits;
};

class LookAheadWindow {
 public:
  /// One frame of the look-ahead pass.
  struct Observation {
    const FrameResult& frame;
    /// The model's complexity after the frame.
    float complexity;
    uint32_t display_index;
    uint32_t encode_index;
    int qp;
    uint32_t early_bits;
    uint32_t bits;
    /// The correction of the frame two before.
    FrameBits earlier;
    bool scene_change;
  };

  /// All zeros for an intra frame, or one that the window does not hold.
  struct Advice {
    uint32_t bits_per_frame;
    /// The mean of the look-ahead pass over frames of this one's class.
    int qp;
    float step;
  };

  void Start(const StreamSettings& stream);

  void setSliceWindowRCStats(const StreamSettings& stream, const Observation& observation);
  /// Moves on to the frame `display_index` of the final pass, and judges it. `may_borrow` says that
  /// the debt so far is small.
  Advice getSliceWindowRCStats(const StreamSettings& stream, SliceType slice_type,
                               uint32_t display_index, uint32_t bitrate, bool may_borrow);

  /// By how much the frame's QP should be lowered: 0, 1 or 2.
  int qpLowering() const { return qpLowering_; }
  void CancelLowering() { qpLowering_ = 0; }
  bool isHigherQpFrm() const { return isHigherQpFrm_; }
  /// Of the frame last moved to, or of one `before` it.
  const FrameBits& BitsOf(unsigned before = 0) const {
    return entries_[Back(winFoundIndex_, before)].bits;
  }

 private:
  static constexpr unsigned kEntries = 40;

  enum class FrameClass : uint8_t { kIntra, kInter, kBaseLayer };

  struct sCRCWindowEntry {
    float complexity;
    int qp;
    /// The quantiser step of `qp`, truncated, and that times the final bits.
    uint32_t qstepInt;
    float qstepBits;
    /// In display order.
    uint32_t frameIndex;
    SliceType sliceType;
    FrameClass frame_class;
    FrameBits bits;
    /// The statistics' frame bits, and their smoothed mean when the frame was seen.
    uint32_t frameBits;
    float smoothedFrameBits;
    bool sceneChange;
    bool used;
  };

  static unsigned Back(unsigned index, unsigned steps) {
    return (index + kEntries - steps) % kEntries;
  }
  FrameClass ClassOf(const FrameResult& frame) const;
  void Settle(sCRCWindowEntry& entry, const FrameBits& bits);

  void Smooth(uint32_t measure, uint32_t display_index);
  bool Find(uint32_t display_index);
  void Advance();
  unsigned Reach() const;
  int AverageQp(const StreamSettings& stream) const;
  bool IntraFrameAhead() const;
  void Judge(uint32_t display_index, bool may_borrow);

  std::array<sCRCWindowEntry, kEntries> entries_{};
  unsigned winLen_ = 0;
  /// The stream's P frames are a hierarchy's base layer; static-area frames are a class apart.
  bool winHierarchical_ = false;
  bool winStaticAreas_ = false;
  uint32_t winWrites_ = 0;
  uint32_t winReads_ = 0;
  unsigned winWriteIndex_ = 0;
  unsigned winReadIndex_ = 0;
  unsigned winFoundIndex_ = 0;
  uint32_t winUpdates_ = 0;
  float smoothedWindowBits_ = 0;

  int qpLowering_ = 0;
  uint32_t loweringCountdown_ = 0;
  bool isHigherQpFrm_ = false;
};

}  // namespace cendro
