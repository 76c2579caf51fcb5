// A pass's sense of time: the stamps of its last frames, the frame rate that they show, and the
// origin from which the bit budget is measured. Frames go by their index since the last reset.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/ratecontrol/parameters.h"

namespace cendro {

class FrameClock {
 public:
  static constexpr unsigned kRememberedFrames = 8;

  /// Forgets all but the first stamp and the index of the last change of rate.
  void Restart(uint32_t frame_rate);

  /// A frame without a time scale is stamped with its index. Answers the stamp.
  uint64_t Stamp(uint32_t index, const RCFrameInfo& frame);
  void MeasureRate(uint32_t index, uint32_t time_scale);

  void SetOrigin(uint64_t pts) { origin_ = pts; }
  void BeginStream(uint64_t pts);
  /// The budget starts anew at this frame. With time stamps, only if `move_origin`.
  void NoteRateChange(uint32_t index, bool move_origin);

  /// From the origin; by the stamps if there is a `time_scale`, else by the nominal frame rate.
  float SecondsAtRate(uint32_t index, uint32_t time_scale) const;
  /// The same, but without stamps from the start of the stream.
  float Seconds(uint32_t index, uint32_t time_scale) const;
  float SecondsTo(uint64_t pts, uint32_t time_scale) const;

  /// Measured if the frame has a `time_scale`, else nominal.
  float RateFor(uint32_t time_scale) const { return time_scale != 0 ? fps_ : nominal_rate_; }
  float fps() const { return fps_; }
  /// Both in ticks.
  float smoothed_interval() const { return smoothed_interval_; }
  float last_interval() const { return last_interval_; }

 private:
  struct FrameStamp {
    uint64_t pts;
    uint32_t time_scale;
  };

  const FrameStamp& StampOf(uint32_t index) const { return stamps_[index % kRememberedFrames]; }

  std::array<FrameStamp, kRememberedFrames> stamps_{};
  bool stamps_valid_ = false;
  uint64_t origin_ = 0;
  uint32_t rate_change_index_ = 0;
  float nominal_rate_ = 0;
  float fps_ = 0;
  float smoothed_interval_ = 0;
  float last_interval_ = 0;
};

}  // namespace cendro
