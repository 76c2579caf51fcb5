// Decides whether rig and monitor wait for each other by polling or by sleeping.
//
// Polling is ten times faster while each has a processor of its own. On a loaded machine it only
// keeps the other side from running, so after a few polls in vain both sleep for a stretch of
// exchanges, and each stretch that does not help doubles the next. Nothing that the image can see
// depends on the choice.
#pragma once

#include <algorithm>

namespace rig::emulator {

class PollingPolicy {
 public:
  bool polling() const { return sleeps_left_ == 0; }

  /// An exchange has ended, with or without the rig having gone to sleep.
  void Record(bool slept) {
    if (!polling()) {
      --sleeps_left_;
    } else if (slept) {
      RecordMiss();
    } else {
      RecordHit();
    }
  }

 private:
  static constexpr unsigned kMissesToGiveUp = 3;
  static constexpr unsigned kHitsToTrust = 16;
  static constexpr unsigned kShortestStretch = 16;
  static constexpr unsigned kLongestStretch = 1024;

  void RecordHit() {
    if (++hits_in_a_row_ < kHitsToTrust) return;
    misses_ = 0;
    next_stretch_ = kShortestStretch;
  }

  void RecordMiss() {
    hits_in_a_row_ = 0;
    if (++misses_ < kMissesToGiveUp) return;
    misses_ = 0;
    sleeps_left_ = next_stretch_;
    next_stretch_ = std::min(2 * next_stretch_, kLongestStretch);
  }

  unsigned hits_in_a_row_ = 0;
  unsigned misses_ = 0;
  unsigned sleeps_left_ = 0;
  unsigned next_stretch_ = kShortestStretch;
};

}  // namespace rig::emulator
