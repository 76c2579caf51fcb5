// The alarm conditions that need a history: an episode followed by walking, running after
// walking, a steady tilt while still.
#include <initializer_list>

#include <gtest/gtest.h>

#include "zizov/motion/classifier/TZAlarmConditions.h"

namespace tz {
namespace {

constexpr uint64_t kSecond = 1'000'000;
constexpr uint32_t kStill = 1, kWalk = 0x10, kRun = 0x40, kDrive = 0x1000;

struct Window {
  uint64_t time;  ///< µs.
  uint32_t code;
  uint8_t steady_tilt = 0;
};

// Replays the windows in order into fresh conditions and asks only once, after the last one. The
// final window of a case therefore decides whether the trigger still holds, and the earlier ones
// only build its history.
uint64_t HeldSince(uint32_t trigger, std::initializer_list<Window> windows) {
  TZAlarmConditions alarms;
  for (const Window& w : windows) {
    MotionStateRecord record{};
    record.code = w.code;
    record.steady_tilt = w.steady_tilt;
    record.timestamp = w.time;
    alarms.update(record);
  }
  return alarms.heldSince(trigger);
}

// The result is the time the walk began, not the latest walking window: in the first case the
// window at 45 s leaves it at 42 s. Both limits are strict. A drive must last more than 10 s, and
// the walk must begin less than 60 s after the drive ended, so a start at 72 s fails after an end
// at 12 s while one microsecond earlier passes. Trigger 11 applies the same pattern to stillness
// of more than 15 s.
TEST(AlarmConditions, WalkingSoonAfterALongEpisodeHolds) {
  constexpr uint64_t kNever = TZAlarmConditions::kNever;
  struct Case {
    const char* name;
    uint32_t trigger;
    std::initializer_list<Window> windows;
    uint64_t since;
  };
  const Case cases[] = {
      {"drive of 12 s, walk 30 s later",
       10,
       {{0, kDrive}, {12 * kSecond, kStill}, {42 * kSecond, kWalk}, {45 * kSecond, kWalk}},
       42 * kSecond},
      {"drive of exactly 10 s",
       10,
       {{0, kDrive}, {10 * kSecond, kStill}, {20 * kSecond, kWalk}},
       kNever},
      {"walk 60 s after the drive",
       10,
       {{0, kDrive}, {12 * kSecond, kStill}, {72 * kSecond, kWalk}},
       kNever},
      {"walk just under 60 s after the drive",
       10,
       {{0, kDrive}, {12 * kSecond, kStill}, {72 * kSecond - 1, kWalk}},
       72 * kSecond - 1},
      {"the walk has ended",
       10,
       {{0, kDrive}, {12 * kSecond, kStill}, {20 * kSecond, kWalk}, {25 * kSecond, kStill}},
       kNever},
      {"still for 16 s, then walking",
       11,
       {{0, kStill}, {16 * kSecond, kDrive}, {20 * kSecond, kWalk}},
       20 * kSecond},
      {"still for 15 s only",
       11,
       {{0, kStill}, {15 * kSecond, kDrive}, {20 * kSecond, kWalk}},
       kNever},
  };
  for (const Case& c : cases) EXPECT_EQ(HeldSince(c.trigger, c.windows), c.since) << c.name;
}

// In the first sequence the run at 6 s follows another run, so the time stays at 3 s, where
// running replaced walking. A window of any other kind at the end, here a still one, drops the
// trigger.
TEST(AlarmConditions, RunningCountsFromTheLastWindowThatFollowedWalking) {
  constexpr uint64_t kNever = TZAlarmConditions::kNever;
  EXPECT_EQ(HeldSince(12, {{0, kWalk}, {3 * kSecond, kRun}, {6 * kSecond, kRun}}), 3 * kSecond);
  EXPECT_EQ(HeldSince(12, {{0, kStill}, {3 * kSecond, kRun}}), kNever) << "no walk before";
  EXPECT_EQ(HeldSince(12, {{0, kWalk}, {3 * kSecond, kRun}, {6 * kSecond, kStill}}), kNever);
}

TEST(AlarmConditions, ASteadyTiltTakesTheStillTimeFromBeforeTheWindow) {
  constexpr uint64_t kNever = TZAlarmConditions::kNever;
  // Still since 0; the tilt shows at 6 s and takes that, not the window's own time.
  EXPECT_EQ(HeldSince(6, {{0, kStill}, {3 * kSecond, kStill}, {6 * kSecond, kStill, 1}}), 0u);
  // Still starts in the tilted window itself: trigger 0 had not held before it.
  EXPECT_EQ(HeldSince(6, {{0, kWalk}, {3 * kSecond, kStill, 1}}), kNever);
  // Stillness continues here, but the second record carries steady_tilt 0, and the tilt has to be
  // present in the latest window.
  EXPECT_EQ(HeldSince(6, {{0, kStill, 1}, {3 * kSecond, kStill}}), kNever) << "the tilt has gone";
}

}  // namespace
}  // namespace tz
