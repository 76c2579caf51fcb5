/*
 * Keeps the last eight stamps in a ring and turns them into a frame rate, an interval in ticks and
 * seconds from the origin. Stamp must run for a frame before MeasureRate, which reads the stamps
 * of that frame and the one before. With a time scale, time counts from ptsOrigin_; without one,
 * it comes from the index and the nominal rate.
 */
#include "cendro2/ratecontrol/FrameClock.h"

namespace cendro {

void FrameClock::Restart(uint32_t frame_rate) {
  FrameClock fresh;
  fresh.stamps_[0] = stamps_[0];
  fresh.bitrateChangeIndex_ = bitrateChangeIndex_;
  fresh.nominal_rate_ = fresh.fps_ = frame_rate;
  *this = fresh;
}

uint64_t FrameClock::Stamp(uint32_t index, const RCFrameInfo& frame) {
  timeStampsValid_ = frame.timeScale != 0;
  const uint64_t pts = timeStampsValid_ ? frame.pts : index;
  sCRCFrameTimeRecord& record = stamps_[index % kRememberedFrames];
  record.pts = pts;
  record.timeScale = frame.timeScale;
  return pts;
}

void FrameClock::MeasureRate(uint32_t index, uint32_t time_scale) {
  timeStampsValid_ = time_scale != 0;
  if (!timeStampsValid_ || index == 0) {
    instFrameInterval_ = frameInterval_ = time_scale / fps_;
    return;
  }

  const sCRCFrameTimeRecord& now = StampOf(index);
  const sCRCFrameTimeRecord& before = StampOf(index - 1);
  float rate;
  double old_interval = frameInterval_;
  if (now.timeScale == before.timeScale) {
    instFrameInterval_ = now.pts - before.pts;
    rate = time_scale / instFrameInterval_;
  } else {
    const double rescale = static_cast<double>(now.timeScale) / before.timeScale;
    instFrameInterval_ = now.pts - before.pts * rescale;
    // The old interval must be in the new ticks before the two are averaged.
    old_interval *= rescale;
    rate = now.timeScale / instFrameInterval_;
  }
  frameInterval_ = 0.5 * instFrameInterval_ + 0.5 * old_interval;
  // The second frame has no measured rate to blend with, so its own is taken whole. Later, a step
  // from 30 to 15 gives 22.5 first.
  fps_ = index == 1 ? rate : 0.5f * rate + 0.5f * fps_;
}

void FrameClock::BeginStream(uint64_t pts) {
  if (timeStampsValid_) {
    ptsOrigin_ = pts;
  } else {
    bitrateChangeIndex_ = 0;
  }
}

void FrameClock::NoteRateChange(uint32_t index, bool move_origin) {
  if (move_origin) ptsOrigin_ = StampOf(index).pts;
  bitrateChangeIndex_ = index;
}

float FrameClock::SecondsTo(uint64_t pts, uint32_t time_scale) const {
  // The signed cast makes a stamp before the origin a small negative time, not a huge positive
  // one.
  return static_cast<float>(static_cast<int64_t>(pts - ptsOrigin_)) / time_scale;
}

float FrameClock::Seconds(uint32_t index, uint32_t time_scale) const {
  return time_scale != 0 ? SecondsTo(StampOf(index).pts, time_scale) : index / nominal_rate_;
}

float FrameClock::SecondsAtRate(uint32_t index, uint32_t time_scale) const {
  return Seconds(time_scale != 0 ? index : index - bitrateChangeIndex_, time_scale);
}

}  // namespace cendro
