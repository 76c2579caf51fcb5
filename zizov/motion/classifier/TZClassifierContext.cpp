#include "zizov/motion/classifier/TZClassifierContext.h"

#include "zizov/motion/classifier/TZClassifierRecords.h"

namespace tz {
namespace {

constexpr uint64_t kSecond = 1'000'000;
constexpr uint64_t kRecentSpeed = 1'500'000;  ///< µs.
constexpr uint32_t kSpeedKindLow = 7, kSpeedSourceHint = 16;
constexpr int32_t kStepsLow = 7;

/// `time` is known and `now` is at most `span` after it.
bool Within(uint64_t now, uint64_t time, uint64_t span) { return time != 0 && now <= time + span; }

}  // namespace

void TZClassifierContext::setBluetooth(bool connected) {
  flags_ = connected ? flags_ | kBluetooth : flags_ & ~kBluetooth;
}

void TZClassifierContext::update(uint64_t now, const Heard& h) {
  constexpr uint8_t kFirstTwo = kBluetooth | kSpeedRecent;
  rest_ = (flags_ & kFirstTwo) == kFirstTwo;
  uint8_t c = flags_ & kBluetooth;
  if ((h.first_code & class_code::kVehicle) != 0) c |= kFirstVehicle;
  if (Within(now, h.speed_source_time, 5 * kSecond) && h.speed_source == kSpeedSourceHint) {
    c |= kSpeedSource;
  }
  // More than seven steps since some moment of the last 45 s.
  if (StepsWithin(now, 45 * kSecond, h.steps) > kStepsLow) c |= kStepsRecent;
  // The window's count is that of the previous window's end.
  step_marks_.PushOverwriting({previous_window_, h.steps});
  previous_window_ = now;
  const bool old_steps = !Within(now, h.step_time, 10 * kSecond);
  if (Within(now, h.speed_source_time, kRecentSpeed) && h.speed_source >= kSpeedKindLow &&
      old_steps) {
    c |= kSpeedRecent;
  }
  flags_ = c;
}

// The steps counted after the newest window at least `span` before `now`; all of them while no
// window is that old.
int32_t TZClassifierContext::StepsWithin(uint64_t now, uint64_t span, int32_t steps) const {
  int32_t before = 0;
  for (size_t i = 0; i < step_marks_.size() && step_marks_[i].time + span <= now; ++i) {
    before = step_marks_[i].steps;
  }
  return steps - before;
}

std::array<uint8_t, 4> TZClassifierContext::machineFlags() const {
  const auto bit = [&](uint8_t b) { return static_cast<uint8_t>((flags_ & b) != 0); };
  return {bit(kBluetooth), bit(kSpeedRecent), bit(kStepsRecent), bit(kSpeedSource)};
}

}  // namespace tz
