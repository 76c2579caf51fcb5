// Which frames are no references, and which entries of the picture buffer (newest first) a frame's
// lists name. Every query moves the plan on, so each is asked once a frame, in the order below.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/ratecontrol/FrameClock.h"
#include "cendro2/ratecontrol/StreamSettings.h"

namespace cendro {

/// A list has no reference in this position.
inline constexpr uint32_t kNoReference = 0xBAAA'AAAD;

struct Marking {
  bool non_reference;
  /// It is so because the client asked, or so that a player can lower the frame rate.
  bool droppable;
};

/// The run of B frames since the last anchor. Both passes share one.
class AnchorRun {
 public:
  /// Position 0 of list 0.
  uint32_t Forward(const StreamSettings& stream, const RCFrameInfo& frame);
  uint32_t Backward(const StreamSettings& stream, unsigned position) const;

 private:
  FrameType lastRefFrameType_ = FrameType::kI;
  uint32_t bFramesSinceAnchor_ = 0;
  uint32_t bFramesSinceAnchorPrev_ = 0;
};

/// One pass's share of the plan.
class ReferencePlanner {
 public:
  Marking Mark(const StreamSettings& stream, const FrameClock& clock, const RCFrameInfo& frame);

  /// Positions 1 to 3 of list 0.
  uint32_t FurtherForward(const StreamSettings& stream, FrameType type, unsigned position);
  /// Whether list 1 of a B frame reaches positions 1 to 3.
  bool HasFurtherBackward(const StreamSettings& stream, unsigned position) const;

 private:
  bool Decimate(const StreamSettings& stream, const FrameClock& clock, const RCFrameInfo& frame);
  uint32_t FurtherForwardOfB(const StreamSettings& stream, unsigned position) const;
  uint32_t PFrames(unsigned position) const {
    return position == 1 ? pCount1_ : position == 2 ? pCount2_ : pCount3_;
  }
  uint32_t& PCount(unsigned position) {
    return position == 1 ? pCount1_ : position == 2 ? pCount2_ : pCount3_;
  }

  /// Frame periods since the last frame that may not be dropped.
  float dropAccumulator_ = 0;
  /// P frames since the last IDR, as the query of each position has counted them.
  uint32_t pCount1_ = 0;
  uint32_t pCount2_ = 0;
  uint32_t pCount3_ = 0;
};

}  // namespace cendro
