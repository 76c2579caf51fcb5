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
    min_ = ClientLimit(stream.minQP, 0, scale_);
    max_ = ClientLimit(stream.maxQP, 0, scale_);
  } else if (look_ahead_pass) {
    min_ = scale_(kLowestUseful);
    max_ = scale_(kHighestUseful);
  } else {
    min_ = ClientLimit(stream.minQP, stream.minQPMode, scale_);
    max_ = ClientLimit(stream.maxQP, stream.maxQPMode, scale_);
    dynamic_ = stream.maxQPMode == sCRCInitParams::kClampedLimit;
  }
  min_limit_ = min_;
  max_limit_ = max_;
}

void QpLimits::Follow(float fullness) {
  if (!dynamic_) return;
  constexpr float kStepsBeforeRaising = 12;
  const int down = std::clamp(
      base::SaturateCast<int>(kStepsPerFullness * fullness - kStepsPerFullness), -kLimitSteps, 0);
  const int up =
      std::clamp(base::SaturateCast<int>(kStepsPerFullness * (fullness - 1) - kStepsBeforeRaising),
                 0, kLimitSteps);
  const int lowest = scale_(kLowestUseful);
  const int highest = scale_(kHighestUseful);

  min_limit_ = min_ + (min_ - lowest) * down / kLimitSteps;
  max_limit_ =
      std::clamp(max_ + ((highest - max_) * up + kLimitSteps / 2) / kLimitSteps, lowest, highest);
  overflow_qp_ = max_limit_;
}

void QpLimits::NoteFullness(float fullness) { last_fullness_ = fullness; }

bool QpLimits::WatchOverflow(float fullness, int average_qp) {
  if (!dynamic_) return false;
  constexpr int kHighQp = 40;
  constexpr float kLeastDrain = 0.03f, kStillOverflowing = 1.6f;

  const bool receding = average_qp >= scale_(kHighQp) && last_fullness_ - fullness > kLeastDrain;
  const bool write_off = receding && ++receding_count_ >= kRecedingCountToWriteOff;
  if (fullness >= kStillOverflowing) receding_count_ = 0;
  last_fullness_ = fullness;
  return write_off;
}

int QpLimits::Apply(int qp, SliceType slice_type) {
  qp = qp < min_limit_ ? min_limit_ : std::min(qp, max_limit_);
  if (receding_count_ < kRecedingCountToWriteOff) return qp;

  constexpr int kRecoveryMargin = 4;
  max_limit_ = overflow_qp_ - kRecoveryMargin;
  return slice_type == SliceType::kB ? qp : max_limit_;
}

}  // namespace cendro
