/*
 * Keeps a stream within two sliding-window limits and tracks its overspending in a bucket of bits.
 * Adjust fits the rate, the windows and the bucket size to the limits given before. For a frame,
 * Admit decides whether it is kept and moves the pressure level, while Book enters bits in the
 * ring that both windows read.
 */
#include "cendro2/ratecontrol/DataRateLimiter.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace cendro {
namespace {

constexpr uint32_t maxConsecutiveDrops = 5;
constexpr uint32_t kFramesBeforeAgeing = 5;
constexpr uint32_t kFramesOfPressure = 3;
constexpr uint32_t kMaxLevel = 7;
constexpr float kIntraBudgets = 3;

// Ten thousand units a second, so 0.5 s is 5,000; very long times saturate instead of wrapping.
uint32_t InEntryUnits(float seconds) { return base::SaturateCast<uint32_t>(seconds * 10'000); }

uint32_t FramesInASecond(float frame_rate) {
  constexpr uint32_t kLeast = 30;
  return std::max(base::SaturateCast<uint32_t>(frame_rate), kLeast);
}

/// The frames after which the stream's pattern repeats; 0 if it has none.
uint32_t PatternLength(const StreamSettings& stream) {
  constexpr uint32_t kShortest = 2;
  if (stream.bAllowFrameReordering && stream.numBFrames != 0) {
    return std::max(stream.numBFrames + 1, kShortest);
  }
  if (stream.targetFrameRate >= stream.frameRate) return 0;
  // From 30 to 10 frames a second the pattern is 3 frames; from 30 to 20 the quotient is 1 and is
  // raised to 2.
  return std::max(base::DivideOrZero(stream.frameRate, stream.targetFrameRate), kShortest);
}

/// A tenth of the window's bits, and up to a tenth more for a long window, in seconds.
float BucketFor(const DataRateLimit& limit, uint32_t bitrate) {
  // The tiny term avoids a division by zero at rate 0. A limit of 2,000,000 bits over 1 s at
  // 1,000,000 bit/s gives 2 x 0.1 x 1.01 = 0.202 s.
  const float seconds = limit.bits / (bitrate + 1e-8);
  return seconds * 0.1 * std::min(limit.seconds / 100.0 + 1.0, 1.1);
}

}  // namespace

// Drops the limits too, so SetLimits has to follow.
void DataRateLimiter::Clear() { *this = {}; }

void DataRateLimiter::SetLimits(std::span<const DataRateLimit, kDataRateLimits> limits) {
  std::ranges::copy(limits, limits_.begin());
}

uint32_t DataRateLimiter::Adjust(const StreamSettings& stream, uint32_t bitrate, float frame_rate) {
  constexpr float kBucketWithoutLimits = 0.1f;
  const float pattern_seconds = PatternLength(stream) / frame_rate;
  float smallest = 0;
  for (DataRateLimit& limit : limits_) {
    if (!limit.applies()) continue;
    if (bitrate > limit.average()) bitrate = base::SaturateCast<uint32_t>(limit.average());
    const float bucket = BucketFor(limit, bitrate);
    if (smallest == 0 || bucket < smallest) smallest = bucket;
    // A window shorter than the pattern is stretched with its average kept: 100,000 bits in 0.1 s
    // become 200,000 in 0.2 s.
    if (pattern_seconds > limit.seconds) {
      limit = {.seconds = pattern_seconds, .bits = limit.bits * pattern_seconds / limit.seconds};
    }
  }
  bufferFactor_ = smallest > 0 ? smallest : kBucketWithoutLimits;
  return bitrate;
}

bool DataRateLimiter::NearALimit(float bitrate) const {
  constexpr float kNear = 0.9f;
  bool nearly_full = false;
  for (unsigned window = 0; window < kDataRateLimits; ++window) {
    const DataRateLimit& limit = limits_[window];
    nearly_full |= limit.bits > 0 && drlSum(window) >= kNear * limit.bits;
  }
  return nearly_full || drlOverflow_ >= bufferFactor_ * bitrate;
}

bool DataRateLimiter::Admit(const Frame& frame) {
  const bool hold_frames = drlReadIndex1_ != drlWriteIndex_ && drlReadIndex2_ != drlWriteIndex_;
  if (frame.index >= kFramesBeforeAgeing && hold_frames) {
    // Booking zero bits moves the windows up to now, so old frames drop out before this one is
    // judged.
    updateDataRateLimitsBuffer(0, frame.seconds);
  }

  const float budget = frame.bitrate / frame.frame_rate;
  // At 1,000,000 bit/s, 25 frames a second and a factor of 0.1, the budget is 40,000 and the
  // bucket 100,000: with 70,000 in it, a frame of 70,000 bits just overflows.
  const bool overflowing = drlOverflow_ + frame.bits - budget >= bufferFactor_ * frame.bitrate;
  atMaxQpCount_ = frame.at_max_qp ? std::min(atMaxQpCount_ + 1, kFramesOfPressure) : 0;
  overflowCount_ = overflowing ? std::min(overflowCount_ + 1, kFramesOfPressure) : 0;

  const bool droppable = frame.may_drop && !frame.intra && frame.index != 0;
  // After five drops in a row the next frame is kept, whatever the limits say.
  if (droppable && Exceeds(frame) && consecutiveDrops_ < maxConsecutiveDrops) {
    ++consecutiveDrops_;
    ++totalDrops_;
    // A dropped frame costs nothing, so its whole budget drains from the bucket.
    Fill(-budget, frame);
    Escalate(frame);
    updateDataRateLimitsBuffer(0, frame.seconds);
    return false;
  }

  consecutiveDrops_ = 0;
  // Both counters stop at 3, so lasting pressure matches here on each further frame and keeps
  // raising the level.
  if (atMaxQpCount_ == kFramesOfPressure || overflowCount_ == kFramesOfPressure) {
    Escalate(frame);
  } else {
    Relax(frame);
  }
  // An intra frame is measured against three budgets: with 40,000 each, 150,000 bits add only
  // 30,000.
  Fill(frame.bits - (frame.intra ? kIntraBudgets : 1) * budget, frame);
  return true;
}

/// A limit that lies close to the bit rate is given a tenth of slack.
bool DataRateLimiter::Exceeds(const Frame& frame) const {
  bool exceeds = false;
  for (unsigned window = 0; window < kDataRateLimits; ++window) {
    const DataRateLimit& limit = limits_[window];
    if (!limit.applies()) continue;
    const float slack = std::max(1.1f * frame.bitrate / limit.average(), 1.0f);
    exceeds |= drlSumCheck(window) + frame.bits > limit.bits * slack;
  }
  return exceeds;
}

void DataRateLimiter::Fill(float bits, const Frame& frame) {
  const float size = bufferFactor_ * frame.bitrate;
  // At the floor the QP cannot spend what is saved, so less is kept.
  const float most_saved = (frame.at_floor_qp ? 0.25f : 0.5f) * size;
  // For a bucket of 100,000 bits the level stays between -50,000, or -25,000 at the floor, and
  // 200,000.
  drlOverflow_ = std::max(std::min(drlOverflow_ + bits, 2 * size), -most_saved);
}

void DataRateLimiter::Escalate(const Frame& frame) {
  constexpr uint32_t kSecondsHeld = 3;
  drlCountdown_ = kSecondsHeld * FramesInASecond(frame.frame_rate);
  drlLevel_ = std::min(drlLevel_ + 1, kMaxLevel);
}

void DataRateLimiter::Relax(const Frame& frame) {
  // After an escalation at 30 frames a second, the 90th quiet frame lowers the level, then every
  // 30th.
  if (drlCountdown_ > 0 && --drlCountdown_ > 0) return;
  drlCountdown_ = FramesInASecond(frame.frame_rate);
  if (drlLevel_ > 0) --drlLevel_;
}

void DataRateLimiter::Book(float bits, float seconds) {
  updateDataRateLimitsBuffer(bits, seconds);
  drlWriteIndex_ = (drlWriteIndex_ + 1) % kEntries;
}

/// The entry stays only if Book moves on: one that merely marks the time is overwritten.
void DataRateLimiter::updateDataRateLimitsBuffer(float bits, float seconds) {
  const uint32_t now = InEntryUnits(seconds);
  entries_[drlWriteIndex_] = {.bits = bits, .time = now};
  for (unsigned window = 0; window < kDataRateLimits; ++window) {
    drlSum(window) += bits;
    Slide(window, now);
  }
  drlSumCheck1_ = drlSum1_;
  drlSumCheck2_ = drlSum2_;
}

void DataRateLimiter::Slide(unsigned window, uint32_t now) {
  const uint32_t length = InEntryUnits(limits_[window].seconds);
  unsigned& oldest = drlReadIndex(window);
  float& sum = drlSum(window);
  // A window of zero length would match every entry, so the count ends the loop after one lap.
  for (unsigned seen = 0; seen < kEntries && now - entries_[oldest].time >= length; ++seen) {
    sum -= entries_[oldest].bits;
    oldest = (oldest + 1) % kEntries;
  }
}

}  // namespace cendro
