/*
 * Holds a frame's QP between two limits that, for a controlled final pass with a clamped maximum,
 * move with the buffer's fullness. Follow sets the limits for the current fullness, WatchOverflow
 * counts the frames on which an overflow recedes, and Apply clamps the QP and, once that count
 * reaches three, forces it below the limit that Follow left.
 */
#include "cendro2/ratecontrol/QpLimits.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace cendro {
namespace {

constexpr int kLowestUseful = 14, kHighestUseful = 48;
/// A limit moves to the end of the useful range in this many steps, one for each 5 % of fullness.
constexpr int kLimitSteps = 8;
constexpr float kStepsPerFullness = 20;
constexpr uint32_t kRecedingCountToWriteOff = 3;

int ClientLimit(uint32_t value, uint32_t mode, QpScale scale) {
  const int limit = base::SaturateCast<int16_t>(value);
  if (mode != sCRCInitParams::kClampedLimit) return scale(limit);
  return std::clamp(limit, scale(kLowestUseful), scale(kHighestUseful));
}

}  // namespace

QpLimits::QpLimits(const StreamSettings& stream, bool look_ahead_pass) : scale_(stream.qp) {
  if (!stream.controlled()) {
    minQP_ = ClientLimit(stream.minQP, 0, scale_);
    maxQP_ = ClientLimit(stream.maxQP, 0, scale_);
  } else if (look_ahead_pass) {
    minQP_ = scale_(kLowestUseful);
    maxQP_ = scale_(kHighestUseful);
  } else {
    minQP_ = ClientLimit(stream.minQP, stream.minQPMode, scale_);
    maxQP_ = ClientLimit(stream.maxQP, stream.maxQPMode, scale_);
    dynamic_ = stream.maxQPMode == sCRCInitParams::kClampedLimit;
  }
  minQPLimit_ = minQP_;
  maxQPLimit_ = maxQP_;
}

void QpLimits::Follow(float fullness) {
  if (!dynamic_) return;
  constexpr float kStepsBeforeRaising = 12;
  // Fullness 0.75 gives -5 steps, which takes a minimum of 22 down to 17 if the useful range
  // starts at 14.
  const int down = std::clamp(
      base::SaturateCast<int>(kStepsPerFullness * fullness - kStepsPerFullness), -kLimitSteps, 0);
  const int up =
      std::clamp(base::SaturateCast<int>(kStepsPerFullness * (fullness - 1) - kStepsBeforeRaising),
                 0, kLimitSteps);
  const int lowest = scale_(kLowestUseful);
  const int highest = scale_(kHighestUseful);

  minQPLimit_ = minQP_ + (minQP_ - lowest) * down / kLimitSteps;
  // Raising starts above a fullness of 1.6 and is complete at 2. At 1.75 there are 3 steps: a
  // maximum of 43 under a highest of 48 gains 15/8, rounded to 2.
  maxQPLimit_ = std::clamp(maxQP_ + ((highest - maxQP_) * up + kLimitSteps / 2) / kLimitSteps,
                           lowest, highest);
  overflowQP_ = maxQPLimit_;
}

void QpLimits::NoteFullness(float fullness) { lastOverflow_ = fullness; }

bool QpLimits::WatchOverflow(float fullness, int average_qp) {
  if (!dynamic_) return false;
  constexpr int kHighQp = 40;
  constexpr float kLeastDrain = 0.03f, kStillOverflowing = 1.6f;

  const bool receding = average_qp >= scale_(kHighQp) && lastOverflow_ - fullness > kLeastDrain;
  const bool write_off = receding && ++overflowCount_ >= kRecedingCountToWriteOff;
  // Only this clears the count; a frame that does not recede leaves it standing.
  if (fullness >= kStillOverflowing) overflowCount_ = 0;
  lastOverflow_ = fullness;
  return write_off;
}

int QpLimits::Apply(int qp, SliceType slice_type) {
  // Unlike std::clamp, this stays defined if the minimum exceeds the maximum.
  qp = qp < minQPLimit_ ? minQPLimit_ : std::min(qp, maxQPLimit_);
  if (overflowCount_ < kRecedingCountToWriteOff) return qp;

  constexpr int kRecoveryMargin = 4;
  // Taken from overflowQP_, not from maxQPLimit_ itself, or each call would lower the limit by
  // another 4.
  maxQPLimit_ = overflowQP_ - kRecoveryMargin;
  return slice_type == SliceType::kB ? qp : maxQPLimit_;
}

}  // namespace cendro
