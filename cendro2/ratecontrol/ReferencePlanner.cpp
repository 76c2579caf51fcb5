/*
 * Decides for each frame whether it may serve as a reference and which picture buffer entries its
 * lists name. Mark runs first, as its verdict reaches AnchorRun through isNonReference. AnchorRun
 * then follows the B frames around the last anchor, while ReferencePlanner counts P frames
 * separately for each list position.
 */
#include "cendro2/ratecontrol/ReferencePlanner.h"

namespace cendro {

uint32_t AnchorRun::Forward(const StreamSettings& stream, const RCFrameInfo& frame) {
  const bool reference = !frame.isNonReference;
  if (frame.frameType != FrameType::kB) {
    if (reference) lastRefFrameType_ = frame.frameType;
    if (frame.frameType == FrameType::kIdr) bFramesSinceAnchor_ = 0;
    bFramesSinceAnchorPrev_ = 0;
    return 0;
  }

  const bool follows_anchor = lastRefFrameType_ == FrameType::kP;
  // The first B after a P must skip that P and the B references before it to reach the older
  // anchor. For coding order IDR0 P3 B1 B2 P6 B4 with B1 and B2 as references, B4 gets 2 + 1 = 3,
  // which is P3. The count therefore has to outlive the P frame.
  const uint32_t index = follows_anchor && stream.refBFrames == 0 ? bFramesSinceAnchor_ + 1 : 0;
  if (reference && follows_anchor) {
    lastRefFrameType_ = FrameType::kB;
    bFramesSinceAnchor_ = 1;
  } else if (reference && lastRefFrameType_ == FrameType::kB) {
    ++bFramesSinceAnchor_;
    ++bFramesSinceAnchorPrev_;
  }
  return index;
}

uint32_t AnchorRun::Backward(const StreamSettings& stream, unsigned position) const {
  const bool after_p = lastRefFrameType_ == FrameType::kP;
  const bool after_b = lastRefFrameType_ == FrameType::kB;
  if (position == 0 && stream.refBFrames != 0) return after_p || after_b ? 1 : 0;
  // Forward has already counted this frame if it is a reference, so the Prev count, one behind, is
  // the distance to the anchor: 0 for the first B reference, 1 for the second.
  if (after_b) return bFramesSinceAnchorPrev_ + position;
  return after_p ? position : 0;
}

Marking ReferencePlanner::Mark(const StreamSettings& stream, const FrameClock& clock,
                               const RCFrameInfo& frame) {
  const bool b_frame = frame.frameType == FrameType::kB;
  if (stream.hierarchical()) return {.non_reference = b_frame};
  if (frame.forceNonRefP && frame.frameType == FrameType::kP)
    return {.non_reference = true, .droppable = true};

  // A zero time stamp is genuine only on frame 0; on a later frame it means there is no time to
  // decimate by. This test also keeps a zero timeScale out of Decimate's division.
  const bool timed = frame.timeScale != 0 && (frame.frameNumber == 0 || frame.pts != 0);
  if (!timed || stream.targetFrameRate == kRateNotSet) {
    return {.non_reference = b_frame && stream.refBFrames == 0};
  }
  const bool droppable = Decimate(stream, clock, frame);
  return {.non_reference = droppable, .droppable = droppable};
}

/// Keeps references at the client's non-droppable rate; at a rate of 1, only intra frames.
bool ReferencePlanner::Decimate(const StreamSettings& stream, const FrameClock& clock,
                                const RCFrameInfo& frame) {
  const float target = stream.targetFrameRate;
  if (clock.fps() - target <= 0 || (frame.frameNumber != 0 && clock.frameInterval() <= 0)) {
    dropAccumulator_ = 0;
    return false;
  }

  const bool intra_only = stream.targetFrameRate == 1;
  const float spacing = clock.fps() / target;
  const float span = clock.fps() * clock.instFrameInterval() / frame.timeScale;
  if (frame.frameType == FrameType::kI || frame.frameType == FrameType::kIdr) {
    if (frame.frameNumber == 0) {
      dropAccumulator_ += 1;
    } else {
      // An early intra frame is kept anyway and leaves a debt. With spacing 2, accumulator 1 and
      // span 1 it becomes 0, so the next two P frames are dropped and the average rate holds.
      dropAccumulator_ = span + (intra_only ? 0 : dropAccumulator_ - spacing);
    }
    return false;
  }

  // At 60 frames a second and a target of 30, spacing is 2. Frame 0 leaves 1, so P1 is dropped and
  // leaves 2; P2 is kept and leaves 2 - 2 + 1 = 1, and the pattern repeats.
  const bool kept = frame.frameType != FrameType::kB && !intra_only && dropAccumulator_ >= spacing;
  dropAccumulator_ = (kept ? dropAccumulator_ - spacing : dropAccumulator_) + span;
  return !kept;
}

uint32_t ReferencePlanner::FurtherForward(const StreamSettings& stream, FrameType type,
                                          unsigned position) {
  uint32_t& p_frames = PCount(position);
  if (IsIdr(type)) {
    p_frames = 0;
    return kNoReference;
  }
  if (type == FrameType::kB) return FurtherForwardOfB(stream, position);
  if (type == FrameType::kP) {
    // Counted before the refCountP test, because B frames read the same counts even when the P
    // list is too short for this position.
    ++p_frames;
    if (stream.refCountP <= position) return kNoReference;
  }
  return p_frames > position ? position : kNoReference;
}

uint32_t ReferencePlanner::FurtherForwardOfB(const StreamSettings& stream,
                                             unsigned position) const {
  constexpr uint32_t kOldest = 3;
  const uint32_t p_frames = PFrames(position == 2 ? 2 : 1);
  if (stream.refCountB <= position || p_frames < position) return kNoReference;
  if (position == 1) return p_frames == 1 ? 0 : 2;
  // Position 2 with refCountB 3 gives entry 0 after two P frames and entry 3 from the third on.
  if (p_frames >= stream.refCountB) return kOldest;
  return position == 2 ? 0 : p_frames - position;
}

bool ReferencePlanner::HasFurtherBackward(const StreamSettings& stream, unsigned position) const {
  // These counts move only in FurtherForward, so list 0 must be asked for this position on P
  // frames even where it has no entry.
  return stream.refCountL1 > position && PFrames(position) >= position;
}

}  // namespace cendro
