// The flight detector: keeps the elevation buffer and the step history of the elevation summary,
// smooths the elevation by a trimmed mean, and follows the smoothed values for sustained climbs
// and descents, which its floor segment counts in floors.
#pragma once

#include <cstdint>

#include "base/ring.h"
#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/elevation/TZFloorSegment.h"

namespace tz {

class TZFlightDetector {
 public:
  static constexpr size_t kElevations = 5, kSteps = 8, kSmoothed = 16;
  static constexpr uint64_t kSpan = 5'120'000;             ///< µs over which a change is measured.
  static constexpr uint64_t kOpenSpan = 10'240'000;        ///< µs over which a segment opens.
  static constexpr uint64_t kCloseBack = 7'680'000;        ///< µs back to where a segment ends.
  static constexpr float kContinue = 0.5f, kTurn = 0.75f;  ///< m.
  static constexpr float kWalking = 1.2f;                  ///< Steps per second.
  static constexpr uint64_t kStale = 500'000;  ///< µs: an older newest elevation is not followed.
  static constexpr uint32_t kIdleValues = 2, kQuietValues = 21;

  TZFloorSegment& segment() { return segment_; }
  const TZFloorSegment& segment() const { return segment_; }

  struct Smoothed {
    float metres;
    uint64_t time;
    int32_t steps;
  };

  /// One summary: the elevation at `time` and the step summary of the window that brought it,
  /// whose time is the summary's own. False when a time did not advance; both buffers are then
  /// cleared.
  bool add(float elevation, uint64_t time, const TZStepSummary& steps, uint16_t flags);

  const base::Ring<TZStepSummary, kSteps>& stepHistory() const { return steps_; }
  const base::Ring<Smoothed, kSmoothed>& smoothed() const { return smoothed_; }

 private:
  struct Elevation {
    float metres;
    uint64_t time;
  };
  void Smooth();
  void Detect(uint64_t time, uint16_t flags);
  void FollowSegment(const Smoothed& now, uint16_t flags);
  void LookForSegment(const Smoothed& now);
  Smoothed At(uint64_t time) const;
  int32_t StepsAt(uint64_t time) const;
  bool Walking() const;
  float Extreme(bool largest) const;

  base::Ring<Elevation, kElevations> elevations_;
  base::Ring<TZStepSummary, kSteps> steps_;
  base::Ring<Smoothed, kSmoothed> smoothed_;
  TZFloorSegment segment_;
  uint32_t idle_ = 0;   ///< Values of an open segment that neither continued nor turned.
  uint32_t quiet_ = 0;  ///< Values without an open segment.
  float largest_ = 0;
};

}  // namespace tz
