// The climb tracker: follows the measured elevation with a slow average and counts, in
// centimetres, the climbs that rise well above it while steps are taken. Rises without steps wait
// as a pending gain until they are large or have lasted.
#pragma once

#include <cstdint>

namespace tz {

class TZClimbTracker {
 public:
  static constexpr float kFollow = 0.006871376f;  ///< Of the difference, per value.
  static constexpr float kConfirm = 2;            ///< m above the average.
  static constexpr float kReset = 1;              ///< m of a drop that resets the average.
  static constexpr float kPendingAtOnce = 2;      ///< m.
  static constexpr uint32_t kFalling = 3, kPendingValues = 11;

  /// -1 descending or unknown, 0 level, 1 climbing.
  int32_t state() const { return state_; }
  uint32_t ascended() const { return ascended_; }  ///< cm.
  uint32_t rate() const { return rate_; }          ///< cm/s.

  void add(float elevation, int32_t steps, uint64_t time);

 private:
  void Follow(float elevation, uint64_t time);
  void Credit(float metres);
  void Pend(float rise, int32_t steps);

  bool started_ = false;
  float smoothed_ = 0, previous_ = 0;
  int32_t state_ = -1;
  uint32_t not_rising_ = 0;
  uint64_t climb_start_time_ = 0;
  float climb_start_ = 0;
  int32_t confirmed_steps_ = 0;
  uint64_t confirmed_time_ = 0;
  uint32_t ascended_ = 0;
  float pending_ = 0;
  uint32_t pending_values_ = 0;
  uint32_t rate_ = 0;
};

}  // namespace tz
