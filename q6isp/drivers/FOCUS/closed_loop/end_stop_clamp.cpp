/*
 * Turns each requested lens target into a bounded one and moves the bounds when the lens settles
 * away from what was asked. A step runs from the optional gain update and calibrated limits
 * through a low-pass of the measurement to a weighted miss, which either teaches a stop or
 * restarts the watch. The learnt limits are applied last, so a stop found in a step already shapes
 * that step's output. The history kept between calls ties each measurement to the output before
 * it, so steps must arrive in order.
 */
#include "end_stop_clamp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"

namespace closed_loop {
namespace {

constexpr int32_t kMicron = 256;
constexpr int32_t kGainRescheduleMove = 10 * kMicron;
// The comparison is strict, so a move of exactly 256, 1 µm, still counts as steady.
constexpr int32_t kSteadyOutput = 257;   // the output moved less than about 1 µm
constexpr uint16_t kWatchStart = 30;     // steady steps before the miss is watched
constexpr float kSettledMiss = 768.0f;   // 3 µm
constexpr float kSteadySpread = 512.0f;  // 2 µm
constexpr int32_t kBottomZone = 50 * kMicron;
constexpr int32_t kTopZone = 150 * kMicron;
constexpr int32_t kBottomRestLow = -28159;  // about -110 µm
constexpr int32_t kBottomRestHigh = 23039;  // about +90 µm
constexpr int32_t kStopMargin = 10 * kMicron;
constexpr int32_t kTopAboveBottom = 100 * kMicron;
constexpr int32_t kTopAboveBottomLow = 110 * kMicron;   // miss-size rule
constexpr int32_t kTopAboveBottomHigh = 410 * kMicron;  // miss-size rule

}  // namespace

uint32_t InnerLoopGainRegister(float gain) {
  // The mask keeps the low 19 bits, so gains from 32 upward wrap; the scheduler's ceiling of 10
  // gives 163840, well inside.
  return static_cast<uint32_t>(base::SaturateCast<int32_t>(gain * 16384.0f)) & 0x7FFFF;
}

void CEndStopClamp::SetMode(int mode) {
  mode_ = mode;
  if (mode == kRelearn) Rearm();
  if (mode == kPassThrough) retryCount_ = 0;
}

// The stops return to wide values because a learnt stop would otherwise keep bounding the output
// and hide the true one. Until this has run, retryLimit_ is 0 and a hunting lens gets no retries.
void CEndStopClamp::Rearm() {
  settleLimit_ = rules_->modeTwoSettleLimit;
  retryLimit_ = 100;
  waitStep_ = rules_->modeTwoWaitStep;
  topEndStop_ = 470 * kMicron;
  bottomEndStop_ = -110 * kMicron;
  bottomArmed_ = true;
  topArmed_ = true;
  if (rules_->modeTwoClearsCounts) {
    retryCount_ = 0;
    learnedCount_ = 0;
  }
}

std::optional<uint32_t> CEndStopClamp::ScheduleGain(int32_t target) {
  std::optional<uint32_t> reg;
  // The move is measured from the previous call's target, whether or not that call gave a gain.
  // The 64-bit difference cannot overflow.
  const int64_t moved = static_cast<int64_t>(target) - lastClampTarget_;
  if (schedule_.enabled && std::llabs(moved) > kGainRescheduleMove) {
    const float factor =
        std::clamp(schedule_.c0 + schedule_.c1 * static_cast<float>(target) / 256.0f, 0.95f, 1.05f);
    const float gain = std::clamp(schedule_.innerLoopGain * factor, 3.5f, 10.0f);
    reg = InnerLoopGainRegister(gain);
  }
  lastClampTarget_ = target;
  return reg;
}

int32_t CEndStopClamp::LimitToCalibratedStops(int32_t target) const {
  // A top stop of 0 is taken as it stands here: every target then ends at or below 0.
  int32_t limited = std::max(target, calibratedBottom_);
  // The top is applied last and wins if the stops cross. With both still at their initial 0, every
  // target becomes 0.
  return std::min(limited, calibratedTop_);
}

// Returns 0 until the output has been steady for long enough, which the caller reads as settled.
// The count must pass both kWatchStart and settleLimit_: a limit of 10 gives weight from count 31,
// a limit of 60 from count 61.
float CEndStopClamp::WeightedMiss(float miss) {
  const int64_t outputStep = static_cast<int64_t>(lastOutput_) - outputBefore_;
  float weight = 0.0f;
  if (std::llabs(outputStep) < kSteadyOutput) {
    ++settleCounter_;
    if (settleCounter_ == kWatchStart) {
      // Both extremes start from the same miss, so the spread covers this watch only.
      errorMin_ = miss;
      errorMax_ = miss;
    } else if (settleCounter_ > kWatchStart) {
      errorMin_ = std::min(errorMin_, miss);
      errorMax_ = std::max(errorMax_, miss);
      if (settleCounter_ > settleLimit_) weight = 1.0f;
    }
  } else {
    settleCounter_ = 0;
    previousSettled_ = settled_;
  }
  return miss * weight;
}

void CEndStopClamp::LearnStop(float miss) {
  const int32_t output = lastOutput_;
  const bool anySign = rules_->learnsOnMissAlone;
  if ((miss < 0.0f || anySign) && output < kBottomZone) {
    // Output minus miss gives back the filtered rest position. An output of 2560 with a miss of
    // -1024 rests at 3584 (14 µm), and the stop becomes 6144 (24 µm).
    const int32_t rest = base::SaturateCast<int32_t>(static_cast<int64_t>(output) -
                                                     base::SaturateCast<int32_t>(miss));
    if (rest >= kBottomRestLow && rest <= kBottomRestHigh && bottomArmed_) {
      bottomEndStop_ = rest + kStopMargin;
      bottomArmed_ = false;
      if (rules_->countsLearning) ++learnedCount_;
    }
  } else if ((miss > 0.0f || anySign) && output > kTopZone) {
    const int32_t limit = base::SaturateCast<int32_t>(static_cast<float>(output) - miss -
                                                      static_cast<float>(kStopMargin));
    // The height is taken from the current bottom stop, so a bottom learnt earlier shifts which
    // tops are accepted.
    const int64_t above = static_cast<int64_t>(limit) - bottomEndStop_;
    const bool fits = anySign ? above >= kTopAboveBottomLow && above <= kTopAboveBottomHigh
                              : above > kTopAboveBottom;
    if (fits && topArmed_) {
      topEndStop_ = limit;
      topArmed_ = false;
    }
  }
}

CEndStopClamp::Output CEndStopClamp::Compute(int32_t target, int32_t measured) {
  Output result{.target = target, .gainRegister = std::nullopt};
  if (rules_->gainScheduling)
    result.gainRegister = ScheduleGain(target);
  else
    lastClampTarget_ = target;
  const int32_t bounded = rules_->calibratedStopClamp ? LimitToCalibratedStops(target) : target;
  // Returning here leaves the filter, output history and steady count untouched; later learning
  // resumes from them.
  if (mode_ == kPassThrough) {
    result.target = bounded;
    return result;
  }

  // A first-order low-pass over the sum of two measurements. A step from 0 to 1000 gives 136.7 on
  // the first call and 372.7 on the second.
  const float filtered =
      k1_ * previousFiltered_ +
      k0_ * static_cast<float>(static_cast<int64_t>(previousMeasured_) + measured);
  const float miss = static_cast<float>(lastOutput_) - filtered;
  lastError_ = miss;
  const float weighted = WeightedMiss(miss);
  settled_ = std::fabs(weighted) < kSettledMiss;
  const float spread = std::fabs(errorMax_ - errorMin_);
  if (!settled_ && spread < kSteadySpread) {
    LearnStop(weighted);
  } else if (!settled_) {
    if (retryCount_ < retryLimit_) {
      // The next steady step then lands on kWatchStart and seeds fresh extremes. With a wait step
      // of 10 the limit becomes 40, so the miss counts again at 41, twelve steady steps later.
      settleCounter_ = kWatchStart - 1;
      ++retryCount_;
      settleLimit_ = static_cast<uint16_t>(waitStep_ + kWatchStart);
    } else if (rules_->countsLearning) {
      ++learnedCount_;
    }
  }

  previousFiltered_ = filtered;
  previousMeasured_ = measured;
  int32_t out = std::min(bounded, topEndStop_);
  // Here the bottom is applied last and wins if the stops cross.
  out = std::max(out, bottomEndStop_);
  // Must precede the next assignment, or the output step would always read as zero and every lens
  // as steady.
  outputBefore_ = lastOutput_;
  lastOutput_ = out;
  result.target = out;
  return result;
}

}  // namespace closed_loop
