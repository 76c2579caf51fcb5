/*
 * Decides when a requested rate takes effect. Request switches at once or stores a ramp;
 * BeginPendingRamp releases it, and StepRamp moves the rate until it lands exactly on the request
 * and new requests count again.
 */
#include "cendro2/ratecontrol/BitrateSchedule.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace cendro {

bool BitrateSchedule::Request(uint32_t wanted, const QpRequest& frame) {
  if (wanted == 0 || wanted == bitrate_ || bitrateChangeHandled_) return false;
  if (frame.changeAtIntraOnly && !IsWorthAnIntraChange(wanted, frame.slice_type)) return false;
  if (!frame.rampBitrate) {
    bitrate_ = wanted;
    return true;
  }

  constexpr int64_t kRampSteps = 10;
  bitrateChangePending_ = bitrateChangeHandled_ = true;
  rampRate_ = bitrate_;
  requestedBitrate_ = wanted;
  // Signed, as a lowering ramp has a negative step. From 1,000 to 1,053 the step is 58 / 10 = 5.
  rampStep_ = (requestedBitrate_ - rampRate_ + kRampSteps / 2) / kRampSteps;
  return false;
}

bool BitrateSchedule::IsWorthAnIntraChange(uint32_t wanted, SliceType slice_type) {
  constexpr int64_t kLeastPercent = 3;
  if (slice_type != SliceType::kI) return false;
  // Measures against the rate seen at the previous intra check, and records this one even when
  // refused. Request has already turned away a zero divisor.
  const int64_t change = int64_t{wanted} - std::exchange(lastSeenBitrate_, wanted);
  return std::abs(change) * 100 / wanted >= kLeastPercent;
}

void BitrateSchedule::BeginPendingRamp() {
  if (!bitrateChangePending_) return;
  bitrateChangePending_ = false;
  rampActive_ = true;
}

int BitrateSchedule::StepRamp() {
  if (!rampActive_) return 0;
  const bool lowering = requestedBitrate_ < rampRate_;
  // A change too small for a step is made whole, or the ramp would block all later changes.
  const int64_t next = rampStep_ != 0 ? rampRate_ + rampStep_ : requestedBitrate_;
  bitrate_ = rampRate_ =
      lowering ? std::max(next, requestedBitrate_) : std::min(next, requestedBitrate_);
  if (rampRate_ == requestedBitrate_) rampActive_ = bitrateChangeHandled_ = false;
  return lowering ? -1 : 1;
}

}  // namespace cendro
