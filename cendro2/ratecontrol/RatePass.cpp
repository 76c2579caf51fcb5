/*
 * Puts one pass into its starting state from the stream's settings, then takes in each frame's
 * parameters and data rate limits. Start must follow any change of the settings, since the
 * schedule, QP limits and limiter are filled from them.
 */
#include "cendro2/ratecontrol/RatePass.h"

namespace cendro {

void RatePass::Start() {
  constexpr float kBufferSeconds = 2, kSingleFrameBufferSeconds = 0.5f;
  constexpr float kExpectedEarlyScale = 0.9f;

  frame_ = {};
  clock_.Restart(stream_.frameRate);
  schedule_ = BitrateSchedule(stream_.bitrate);
  model_ = {};
  limits_ = QpLimits(stream_, role_ == Role::kLookAhead);
  hold_ = {};
  modulation_ = {};
  planner_ = {};

  limiter_.Clear();
  limiter_.SetLimits(stream_.dataRateLimits);
  limiter_.set_bufferFactor(stream_.singleFrameBuffer && stream_.hevc ? kSingleFrameBufferSeconds
                                                                      : kBufferSeconds);

  ledger_ = {.early_scale =
                 stream_.bUseCAVLCBits && stream_.cavlcBitsScaleEnable ? kExpectedEarlyScale : 1};
  history_ = {};
  if (stream_.controlled()) {
    // Both remembered QPs get the initial value, so the first decision finds a history that agrees
    // with itself.
    history_.last = history_.previous = stream_.InitialQp();
  } else {
    history_.current = stream_.cqp;
  }
}

void RatePass::SetFrame(const RCFrameInfo& frame,
                        std::span<const DataRateLimit, kDataRateLimits> limits) {
  frame_ = frame;
  limiter_.SetLimits(limits);
  // Runs after the limiter has this frame's limits, because Adjust derives from them the bitrate
  // that the schedule is lowered to.
  ApplyDataRateLimits();
}

void RatePass::ApplyDataRateLimits() {
  if (stream_.dataRateLimitMode)
    schedule_.LowerTo(limiter_.Adjust(stream_, bitrate(), FrameRate()));
}

float RatePass::AllowedBits(uint32_t index) const {
  return bitrate() * clock_.SecondsAtRate(index, frame_.timeScale);
}

}  // namespace cendro
