/*
 * Carries what the look-ahead pass measured to the final pass through a ring of 40 entries.
 * setSliceWindowRCStats writes one entry a frame; getSliceWindowRCStats finds a frame's entry by
 * display index, averages the QPs of its class, judges it against the smoothed bits and moves the
 * read index on. Start must come first, as it sets the window's length and puts the read index
 * ahead of the first write by the look-ahead depth. With early bit counts, an entry gets its final
 * count two writes later.
 */
#include "cendro2/ratecontrol/LookAheadWindow.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace cendro {
namespace {

/// Early bit counts are corrected this many frames later.
constexpr unsigned kCorrectionDelay = 2;

}  // namespace

void LookAheadWindow::Start(const StreamSettings& stream) {
  *this = {};
  // At most half the ring, so that Reach, which allows twice this, cannot visit an entry twice.
  winLen_ = std::min(stream.lookaheadDepth, kEntries / 2);
  winHierarchical_ = stream.hierarchical();
  winStaticAreas_ = stream.enableStaticAreasLowQP;
  winReadIndex_ = stream.lookaheadDepth % kEntries;
}

void LookAheadWindow::setSliceWindowRCStats(const StreamSettings& stream, const Observation& seen) {
  const bool early = stream.bUseCAVLCBits;
  const uint32_t measure = seen.frame.statistics.frameBits;
  Smooth(measure, seen.display_index);
  const auto qstepInt = base::SaturateCast<uint32_t>(stream.qp.StepOf(seen.qp));
  // `used` is not named here and so becomes false, which lets AverageQp count the slot's new
  // frame.
  entries_[winWriteIndex_] = {.complexity = seen.complexity,
                              .qp = seen.qp,
                              .qstepInt = qstepInt,
                              .qstepBits = static_cast<float>(qstepInt) * seen.bits,
                              .frameIndex = seen.display_index,
                              .sliceType = seen.frame.slice_type,
                              .frame_class = ClassOf(seen.frame),
                              .bits = {.finalBits = seen.bits,
                                       .earlyBits = early ? seen.early_bits : seen.bits,
                                       .bookedBits = early ? seen.bits : 0},
                              .frameBits = measure,
                              .smoothedFrameBits = smoothedWindowBits_,
                              .sceneChange = entries_[winWriteIndex_].sceneChange};

  const bool corrects = early && winWriteIndex_ >= kCorrectionDelay;
  sCRCWindowEntry& settled =
      entries_[corrects ? winWriteIndex_ - kCorrectionDelay : winWriteIndex_];
  if (corrects) Settle(settled, seen.earlier);
  settled.sceneChange = seen.scene_change;

  winWriteIndex_ = (winWriteIndex_ + 1) % kEntries;
  ++winWrites_;
  if (seen.encode_index >= kCorrectionDelay) ++winUpdates_;
}

/// The entry two before is corrected once the final count of its frame is known.
void LookAheadWindow::Settle(sCRCWindowEntry& entry, const FrameBits& bits) {
  entry.bits.finalBits = bits.finalBits;
  entry.bits.bookedBits = bits.bookedBits;
  entry.qstepBits = static_cast<float>(entry.qstepInt) * bits.finalBits;
}

// The order of the tests matters: with static areas enabled, an intra frame marked static_area is
// classed with the base layer, not as intra.
LookAheadWindow::FrameClass LookAheadWindow::ClassOf(const FrameResult& frame) const {
  if (frame.slice_type == SliceType::kP && winHierarchical_) return FrameClass::kBaseLayer;
  if (frame.static_area && winStaticAreas_) return FrameClass::kBaseLayer;
  return frame.slice_type == SliceType::kI ? FrameClass::kIntra : FrameClass::kInter;
}

/// At the start the mean follows any rise at once.
void LookAheadWindow::Smooth(uint32_t measure, uint32_t display_index) {
  constexpr uint32_t kLastStartingFrame = 6;
  const bool jump =
      display_index == 0 || (display_index <= kLastStartingFrame && measure > smoothedWindowBits_);
  // Against a mean of 1'000, a measure of 2'000 sets the mean to 2'000 at frame 5 but only to
  // 1'100 at frame 7.
  smoothedWindowBits_ = jump ? measure : 0.9 * smoothedWindowBits_ + 0.1 * measure;
}

LookAheadWindow::Advice LookAheadWindow::getSliceWindowRCStats(const StreamSettings& stream,
                                                               SliceType slice_type,
                                                               uint32_t display_index,
                                                               uint32_t bitrate, bool may_borrow) {
  // A frame that is not found leaves the read index and the last verdict as they were.
  if (!Find(display_index)) return {};
  Advice advice{};
  if (slice_type != SliceType::kI) {
    advice.bits_per_frame = bitrate / stream.frameRate;
    advice.qp = AverageQp(stream);
    advice.step = stream.qp.StepOf(advice.qp);
    Judge(display_index, may_borrow);
    // Marked only after AverageQp has run, so that the entry can count in its own frame's mean but
    // not in later ones.
    entries_[winFoundIndex_].used |= stream.hierarchical();
    ++winReads_;
  }
  Advance();
  return advice;
}

bool LookAheadWindow::Find(uint32_t display_index) {
  for (unsigned steps = 0; steps < kEntries; ++steps) {
    if (entries_[Back(winReadIndex_, steps)].frameIndex != display_index) continue;
    winFoundIndex_ = Back(winReadIndex_, steps);
    return true;
  }
  return false;
}

/// The window does not move across a change of scene.
void LookAheadWindow::Advance() {
  if (!entries_[Back(winReadIndex_, kCorrectionDelay + 1)].sceneChange)
    winReadIndex_ = (winReadIndex_ + 1) % kEntries;
}

unsigned LookAheadWindow::Reach() const { return std::min(winUpdates_, 2 * winLen_); }

int LookAheadWindow::AverageQp(const StreamSettings& stream) const {
  // With a depth of 8, the read index is 8 after eight writes. Entries 6 and 7 still lack their
  // final counts, so with early bits the average starts at entry 5, otherwise at 7.
  const unsigned newest = Back(winReadIndex_, stream.bUseCAVLCBits ? kCorrectionDelay + 1 : 1);
  float sum = 0;
  unsigned count = 0;
  for (unsigned steps = 0; steps < Reach(); ++steps) {
    const sCRCWindowEntry& entry = entries_[Back(newest, steps)];
    if (entry.used || entry.frame_class != entries_[winFoundIndex_].frame_class) continue;
    sum += entry.qp;
    ++count;
  }
  // With no entry of the class to go by, the answer is the coarsest QP.
  return count == 0 ? stream.qp.max() : std::min<int>(Round(sum / count), stream.qp.max());
}

bool LookAheadWindow::IntraFrameAhead() const {
  // Walks back from the newest entry and stops at the current frame, which is not counted itself.
  for (unsigned steps = 1; steps <= Reach() && Back(winWriteIndex_, steps) != winFoundIndex_;
       ++steps) {
    if (entries_[Back(winWriteIndex_, steps)].sliceType == SliceType::kI) return true;
  }
  return false;
}

void LookAheadWindow::Judge(uint32_t display_index, bool may_borrow) {
  constexpr float kHard = 1.18f, kVeryHard = 1.35f, kEasy = 0.9f;
  constexpr uint32_t kFirstLoweredFrame = 9, kFramesOfGrace = 6;

  const sCRCWindowEntry& entry = entries_[winFoundIndex_];
  const float difficulty = entry.frameBits / (entry.smoothedFrameBits + 1);
  // Frame bits of 1'300 over a smoothed 999 give 1.3 and lower the QP by 1; from 1.35 on it is 2.
  // A hard frame that may not borrow is treated like the rest and runs the countdown down.
  if (difficulty >= kHard && display_index >= kFirstLoweredFrame && may_borrow) {
    qpLowering_ = difficulty >= kVeryHard ? 2 : 1;
    loweringCountdown_ = kFramesOfGrace;
  } else {
    qpLowering_ = 0;
    if (loweringCountdown_ > 0) --loweringCountdown_;
  }
  // After a lowered frame, the next five judged frames cannot be raised; the sixth brings the
  // countdown to 0 and can be. An intra frame ahead also forbids it.
  isHigherQpFrm_ = difficulty < kEasy && loweringCountdown_ == 0 && !IntraFrameAhead();
}

}  // namespace cendro
