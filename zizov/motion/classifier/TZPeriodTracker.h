// Whether the gait's period holds from window to window. Each window gives a value (its steps)
// and a ratio a / b: the cadence over the vertical signal's dominant frequency, 1 while the
// vertical periodicity is the step itself and 0.5 at its harmonic. A window without a dominant
// vertical periodicity is quiet. A ratio is accepted when it agrees with the recent accepted
// ones; once one has agreed the tracker is locked and its tolerance becomes relative to the
// previous ratio. Two quiet windows in a row or more than three misses in a row start it over.
#pragma once

#include <cstdint>

#include "base/ring.h"
#include "zizov/motion/classifier/features/TZAxisRing.h"

namespace tz {

class TZPeriodTracker {
 public:
  static constexpr float kQuiet = 0.04f;  ///< A denominator below this is a quiet window.
  static constexpr float kLargestRatio = 1.31f;
  static constexpr float kTolerance = 0.1f;   ///< Absolute; relative once locked.
  static constexpr uint32_t kMostMisses = 3;  ///< In a row; one more starts over.
  static constexpr size_t kEntries = 4;

  enum class Verdict : uint8_t { kQuiet, kStarted, kAccepted, kMissed, kReset };

  struct Entry {
    float a, b, value, ratio;
  };

  /// One window.
  Verdict feed(float value, float a, float b);
  void reset();

  bool locked() const { return locked_; }
  const base::Ring<Entry, kEntries>& entries() const { return entries_; }
  /// Of the accepted ratios; the variance is 0 below three.
  TZRingStatistics ratios() { return ratios_.statistics(); }
  uint32_t misses() const { return misses_; }

 private:
  bool Agrees(float ratio, float tolerance);
  Verdict Miss();

  base::Ring<Entry, kEntries> entries_;
  TZStatisticsRing<kEntries> ratios_;
  bool locked_ = false;
  bool quiet_ = false;  ///< The previous window was quiet.
  uint32_t misses_ = 0;
};

}  // namespace tz
