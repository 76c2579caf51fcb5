/*
 * Sets a pass up and feeds it frames. Start resets the state from the owner's settings, and
 * SetFrame must then run before a frame's QP is chosen, because the choice reads the bitrate, time
 * stamp and time scale stored there.
 */
#include "cendro2/ratecontrol/sCRCContext.h"

namespace cendro {

void sCRCContext::Start() {
  constexpr float kBufferSeconds = 2, kSingleFrameBufferSeconds = 0.5f;
  constexpr float kExpectedEarlyScale = 0.9f;

  frameInfo_ = {};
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

  ledger_ = {.cavlcBitsScale =
                 stream_.bUseCAVLCBits && stream_.cavlcBitsScaleEnable ? kExpectedEarlyScale : 1};
  history_ = {};
  if (stream_.controlled()) {
    // Gives the first reference a value before Remember has run.
    history_.lastQP = history_.prevQP = stream_.InitialQp();
  } else {
    // ChooseQp returns the constant QP without storing it, so currentQP must hold it from here on.
    history_.currentQP = stream_.cqp;
  }
}

void sCRCContext::SetFrame(const RCFrameInfo& frame,
                           std::span<const DataRateLimit, kDataRateLimits> limits) {
  frameInfo_ = frame;
  // The third word of the client's frame information: the low half of its time stamp.
  clock_.SetFrameValue(static_cast<uint32_t>(frame.pts));
  limiter_.SetLimits(limits);
  // Comes last because the adjustment reads both the frame's time scale and the new limits.
  ApplyDataRateLimits();
}

void sCRCContext::ApplyDataRateLimits() {
  if (stream_.dataRateLimitMode)
    schedule_.LowerTo(limiter_.Adjust(stream_, bitrate(), FrameRate()));
}

float sCRCContext::AllowedBits(uint32_t index) const {
  return bitrate() * clock_.SecondsAtRate(index, frameInfo_.timeScale);
}

}  // namespace cendro
