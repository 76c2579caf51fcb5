#include "cendro2/ratecontrol/FrameClock.h"

namespace cendro {

void FrameClock::Restart(uint32_t frame_rate) {
  FrameClock fresh;
  fresh.stamps_[0] = stamps_[0];
  fresh.rate_change_index_ = rate_change_index_;
  fresh.nominal_rate_ = fresh.fps_ = frame_rate;
  *this = fresh;
}

uint64_t FrameClock::Stamp(uint32_t index, const RCFrameInfo& frame) {
  stamps_valid_ = frame.timeScale != 0;
  const uint64_t pts = stamps_valid_ ? frame.pts : index;
  stamps_[index % kRememberedFrames] = {pts, frame.timeScale};
  return pts;
}

void FrameClock::MeasureRate(uint32_t index, uint32_t time_scale) {
  stamps_valid_ = time_scale != 0;
  if (!stamps_valid_ || index == 0) {
    last_interval_ = smoothed_interval_ = time_scale / fps_;
    return;
  }

  const FrameStamp& now = StampOf(index);
  const FrameStamp& before = StampOf(index - 1);
  float rate;
  double old_interval = smoothed_interval_;
  if (now.time_scale == before.time_scale) {
    last_interval_ = now.pts - before.pts;
    rate = time_scale / last_interval_;
  } else {
    const double rescale = static_cast<double>(now.time_scale) / before.time_scale;
    last_interval_ = now.pts - before.pts * rescale;
    old_interval *= rescale;
    rate = now.time_scale / last_interval_;
  }
  smoothed_interval_ = 0.5 * last_interval_ + 0.5 * old_interval;
  fps_ = index == 1 ? rate : 0.5f * rate + 0.5f * fps_;
}

void FrameClock::BeginStream(uint64_t pts) {
  if (stamps_valid_) {
    origin_ = pts;
  } else {
    rate_change_index_ = 0;
  }
}

void FrameClock::NoteRateChange(uint32_t index, bool move_origin) {
  if (move_origin) origin_ = StampOf(index).pts;
  rate_change_index_ = index;
}

float FrameClock::SecondsTo(uint64_t pts, uint32_t time_scale) const {
  return static_cast<float>(static_cast<int64_t>(pts - origin_)) / time_scale;
}

float FrameClock::Seconds(uint32_t index, uint32_t time_scale) const {
  return time_scale != 0 ? SecondsTo(StampOf(index).pts, time_scale) : index / nominal_rate_;
}

float FrameClock::SecondsAtRate(uint32_t index, uint32_t time_scale) const {
  return Seconds(time_scale != 0 ? index : index - rate_change_index_, time_scale);
}

}  // namespace cendro
