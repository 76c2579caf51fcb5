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

  void SetOrigin(uint64_t pts) { ptsOrigin_ = pts; }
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
  float frameInterval() const { return frameInterval_; }
  float instFrameInterval() const { return instFrameInterval_; }

  /// The client's word that travels with each frame's timing; kept for its record, not read.
  void SetFrameValue(uint32_t value) { frameValue_ = value; }
  void KeepFrameValue(uint32_t index) {
    stamps_[index % kRememberedFrames].frameValue = frameValue_;
  }

 private:
  struct sCRCFrameTimeRecord {
    /// The frame's stamp, or its index when it has none.
    uint64_t pts;
    uint32_t timeScale;
    uint32_t frameValue;
  };

  const sCRCFrameTimeRecord& StampOf(uint32_t index) const {
    return stamps_[index % kRememberedFrames];
  }

  std::array<sCRCFrameTimeRecord, kRememberedFrames> stamps_{};
  bool timeStampsValid_ = false;
  uint64_t ptsOrigin_ = 0;
  uint32_t bitrateChangeIndex_ = 0;
  uint32_t frameValue_ = 0;
  float nominal_rate_ = 0;
  float fps_ = 0;
  float frameInterval_ = 0;
  float instFrameInterval_ = 0;
};

}  // namespace cendro
