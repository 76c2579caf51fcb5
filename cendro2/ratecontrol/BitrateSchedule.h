// The bit rate in force, and the client's changes to it: at once, only on an intra frame, or in a
// ramp of ten steps that begins at the next intra frame.
#pragma once

#include <cstdint>

#include "cendro2/ratecontrol/parameters.h"

namespace cendro {

class BitrateSchedule {
 public:
  explicit BitrateSchedule(uint32_t bitrate = 0) : bitrate_(bitrate), lastSeenBitrate_(bitrate) {}

  uint32_t bitrate() const { return bitrate_; }
  void LowerTo(uint32_t bitrate) { bitrate_ = bitrate; }

  /// Takes a frame's `wanted` rate. True if the rate changed at once.
  [[nodiscard]] bool Request(uint32_t wanted, const QpRequest& frame);

  void BeginPendingRamp();
  /// Takes one step if a ramp is under way; answers -1 or 1 for its direction, else 0.
  int StepRamp();
  bool has_ramped() const { return rampStep_ != 0; }

 private:
  bool IsWorthAnIntraChange(uint32_t wanted, SliceType slice_type);

  uint32_t bitrate_;
  uint32_t lastSeenBitrate_;
  /// A ramp waits for the next intra frame, and then runs. While either holds, the change is
  /// handled and the client's further changes are ignored.
  bool bitrateChangePending_ = false;
  bool rampActive_ = false;
  bool bitrateChangeHandled_ = false;
  int64_t rampRate_ = 0;
  int64_t requestedBitrate_ = 0;
  int64_t rampStep_ = 0;
};

}  // namespace cendro
