// How the host sees the device held and lifted: the orientation reports of held poses against the
// world's gravity, and the gesture service's wake after a lift into view.
#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/profile.h"

namespace rig {
namespace {

constexpr uint32_t kGesture = 0, kOrientation = 1;  // On "aggregate1".
constexpr uint16_t kCommand = 32;
constexpr uint32_t kUnsupported = 0xE00002C7;
constexpr uint32_t kProfileKey = 0x10000004;  // Its row's index, on its own endpoint.
// The gesture service's records on the event profiler: the detector's notifications
// {event, mode, start pose, end pose} and aborts {reason, start pose, end pose}.
constexpr uint32_t kEventProfiler = 12, kProfileNotify = 3, kProfileAbort = 4;
using News = std::vector<std::array<uint32_t, 5>>;

std::vector<std::byte> Command(std::initializer_list<uint8_t> bytes) {
  std::vector<std::byte> command;
  for (uint8_t b : bytes) command.push_back(std::byte{b});
  return command;
}

/// The orientation that an ideal accelerometer's reading shows: its dominant axis and sign.
uint8_t OrientationOf(const MotionWorld::Vector& f) {
  size_t axis = 0;
  for (size_t i = 1; i < 3; ++i) axis = std::abs(f[i]) > std::abs(f[axis]) ? i : axis;
  const bool negative = f[axis] < 0;
  if (axis == 1) return negative ? 1 : 2;
  if (axis == 0) return negative ? 3 : 4;
  return negative ? 5 : 6;
}

class PoseScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    aop.world().Restart(board.now());
  }
  /// The payloads of the service's event reports.
  std::vector<std::vector<std::byte>> Events(uint32_t key) {
    std::vector<std::vector<std::byte>> found;
    for (const AopHost::Report& report : hub().TakeReports("aggregate1")) {
      if (report.key == key && report.type == 196) found.push_back(report.payload);
    }
    return found;
  }
  void StartOrientation() {
    ASSERT_EQ(hub().Call("aggregate1", kOrientation, kCommand, Command({4, 2, 0})).status, 0u);
    ASSERT_EQ(hub().SetProperty("aggregate1", kOrientation, 0, Bytes(uint32_t{1})).status, 0u);
  }
  /// Has the profile service keep the detector's notifications and aborts.
  void WatchDetector() {
    for (uint32_t event : {kProfileNotify, kProfileAbort}) {
      const spu::profile::ConfigureRecord watch{
          .profiler = kEventProfiler, .event = event, .operation = 0, .mask = 1u << 7};
      ASSERT_EQ(hub()
                    .Call("profile", kProfileKey, spu::profile::command::kConfigure, Bytes(watch))
                    .status,
                0u);
    }
  }
  /// What the detector told its owner since the last call, in order: the event (kProfileNotify
  /// or kProfileAbort) and the first four words of its body.
  News DetectorNews() {
    const AopHost::Reply reply =
        hub().GetProperty("profile", kProfileKey, spu::profile::property::kRecords);
    std::vector<spu::profile::Record> records(reply.payload.size() / sizeof(spu::profile::Record));
    if (!records.empty())
      std::memcpy(records.data(), reply.payload.data(), records.size() * sizeof(records[0]));
    News news;
    for (const auto& record : records) {
      const uint32_t event = static_cast<uint32_t>(spu::profile::code::kEvent.in(record.code));
      if (spu::profile::code::kProfiler.in(record.code) != kEventProfiler ||
          (event != kProfileNotify && event != kProfileAbort))
        continue;
      news.push_back({event, record.body[0], record.body[1], record.body[2], record.body[3]});
    }
    return news;
  }
  bool WakeReported() {
    for (const auto& payload : Events(kGesture)) {
      if (payload.size() == 8 && payload[0] == std::byte{6} && payload[1] == std::byte{1})
        return true;
    }
    return false;
  }
};

TEST_F(PoseScenario, EachHeldPoseIsReportedWithinTwoSeconds) {
  StartOrientation();
  struct Turn {
    MotionWorld::Vector axis;
    double degrees;
  };
  // From face up: onto the top, both sides, upside down, then face down.
  const Turn turns[] = {{{0, 0, 1}, 0},   {{1, 0, 0}, 90}, {{0, 0, 1}, 90}, {{0, 0, 1}, 180},
                        {{0, 0, 1}, -90}, {{1, 0, 0}, 90}, {{1, 0, 0}, 180}};
  std::set<uint8_t> seen;
  for (const Turn& turn : turns) {
    aop.world().Restart(board.now());
    aop.world().Rest(100ms).Turn(turn.axis, turn.degrees == 0 ? 1e-9 : turn.degrees, 90).Rest(10s);
    board.RunFor(aop.world().end() - board.now());
    (void)Events(kOrientation);
    board.RunFor(2s);
    const uint8_t expected = OrientationOf(aop.world().At(board.now()).specific_force);
    std::optional<uint8_t> last;
    for (const auto& payload : Events(kOrientation)) {
      ASSERT_EQ(payload.size(), 10u);
      EXPECT_EQ(payload[0], std::byte{2});
      last = static_cast<uint8_t>(payload[1]);
    }
    const AopHost::Reply cached = hub().Call("aggregate1", kOrientation, kCommand, Command({2}));
    ASSERT_EQ(cached.payload.size(), 10u);
    EXPECT_EQ(static_cast<uint8_t>(cached.payload[1]), expected) << "after " << turn.degrees;
    if (last) EXPECT_EQ(*last, expected);
    seen.insert(expected);
  }
  EXPECT_EQ(seen, (std::set<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(PoseScenario, AFirstWindowWithNoDominantAxisReportsNone) {
  // Tipped onto a corner: gravity splits evenly over the three axes.
  const double half = std::sqrt(0.5);
  aop.world().Turn({half, -half, 0}, 54.7356, 90).Rest(5s);
  board.RunFor(aop.world().end() - board.now());
  const MotionWorld::Vector f = aop.world().At(board.now()).specific_force;
  for (size_t axis = 0; axis < 3; ++axis) ASSERT_NEAR(std::abs(f[axis]), 0.577, 0.01) << axis;
  StartOrientation();
  board.RunFor(2s);
  const std::vector<std::vector<std::byte>> reported = Events(kOrientation);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0][1], std::byte{0});
}

TEST_F(PoseScenario, WithoutAFormFactorNothingIsReported) {
  ASSERT_EQ(hub().SetProperty("aggregate1", kOrientation, 0, Bytes(uint32_t{1})).status, 0u);
  board.RunFor(2s);
  EXPECT_TRUE(Events(kOrientation).empty());
}

TEST_F(PoseScenario, TheHostWakingGetsTheCurrentOrientationAgain) {
  StartOrientation();
  board.RunFor(3s);
  const std::vector<std::vector<std::byte>> reported = Events(kOrientation);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(static_cast<uint8_t>(reported.back()[1]), 6u);  // The world starts face up.
  hub().HostOff("aggregate1");
  board.RunFor(500ms);
  hub().HostOn("aggregate1");
  board.RunFor(500ms);
  // Nothing moved, so the only report is the one re-sent on waking, and it is the cached one.
  const std::vector<std::vector<std::byte>> resent = Events(kOrientation);
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0], reported.back());
  // Still enabled after the wake: a turn onto the side is reported.
  aop.world().Restart(board.now());
  aop.world().Turn({0, 1, 0}, 90, 90).Rest(3s);
  board.RunFor(aop.world().end() - board.now());
  const std::vector<std::vector<std::byte>> turned = Events(kOrientation);
  ASSERT_FALSE(turned.empty());
  EXPECT_EQ(static_cast<uint8_t>(turned.back()[1]),
            OrientationOf(aop.world().At(board.now()).specific_force));
}

// The lift starts slowly: a tenth of its turn takes a quarter of its time.
TEST_F(PoseScenario, ALiftFromFlatIntoViewWakesTheHost) {
  WatchDetector();
  aop.world().Rest(2s).Lift(1s, 60, 0.3).Rest(2s);
  board.RunFor(aop.world().end() - board.now());
  // Notifications {event, mode, start pose, end pose}: gyro-assisted, from flat to upright.
  EXPECT_EQ(DetectorNews(), (News{{kProfileNotify, 4, 2, 2, 2}, {kProfileNotify, 1, 2, 2, 1}}));
  EXPECT_TRUE(WakeReported());
}

// The detector starts on the lift and refuses its end, not a quiet pipeline.
TEST_F(PoseScenario, ALiftThatEndsFaceDownDoesNot) {
  WatchDetector();
  aop.world().Rest(2s).Lift(1500ms, 180, 0.3).Rest(3s);
  board.RunFor(aop.world().end() - board.now());
  // The abort {reason 3, an invalid view pose; start pose, end pose}, then notification 7.
  EXPECT_EQ(DetectorNews(), (News{{kProfileNotify, 4, 2, 2, 2},
                                  {kProfileAbort, 3, 2, 0, 0},
                                  {kProfileNotify, 7, 2, 2, 0}}));
  EXPECT_FALSE(WakeReported());
}

// A lift needs 35 degrees of turn; the edge case of the flat start turned by 40 degrees.
TEST_F(PoseScenario, ALiftIsJudgedByHowFarItTurned) {
  struct Case {
    Duration span;
    double degrees;
    News news;
    bool wakes;
  };
  const Case cases[] = {
      // Aborted for too little rotation {reason 1; start pose, end pose}.
      {700ms,
       30,
       {{kProfileNotify, 4, 2, 2, 2}, {kProfileAbort, 1, 2, 1, 0}, {kProfileNotify, 7, 2, 2, 1}},
       false},
      {600ms, 40, {{kProfileNotify, 4, 2, 2, 2}, {kProfileNotify, 1, 2, 2, 1}}, true},
  };
  WatchDetector();
  aop.world().Rest(2s);
  for (const Case& c : cases) {
    aop.world().Lift(c.span, c.degrees, 0.2).Rest(2s);
    board.RunFor(aop.world().end() - board.now());
    EXPECT_EQ(DetectorNews(), c.news) << c.degrees;
    EXPECT_EQ(WakeReported(), c.wakes) << c.degrees;
    // Put down again, for the next case.
    aop.world().Lift(c.span, -c.degrees, -0.2).Rest(2s);
    board.RunFor(aop.world().end() - board.now());
    (void)DetectorNews();
    (void)Events(kGesture);
  }
}

// Once released by putting the device down, the next lift wakes the host again.
TEST_F(PoseScenario, ALiftAfterTheDeviceWasPutDownWakesAgain) {
  WatchDetector();
  aop.world().Rest(2s).Lift(1s, 60, 0.3).Rest(1s).Lift(1s, -60, -0.3).Rest(1s);
  board.RunFor(aop.world().end() - board.now());
  const News lift{{kProfileNotify, 4, 2, 2, 2}, {kProfileNotify, 1, 2, 2, 1}};
  EXPECT_EQ(DetectorNews(), lift);
  EXPECT_TRUE(WakeReported());
  aop.world().Lift(1s, 60, 0.3).Rest(2s);
  board.RunFor(aop.world().end() - board.now());
  EXPECT_EQ(DetectorNews(), lift);
  EXPECT_TRUE(WakeReported());
}

TEST_F(PoseScenario, GestureCommandsKeepTheirLengthsAndTheScheduleItsRoom) {
  EXPECT_EQ(hub().Call("aggregate1", kGesture, kCommand, Command({5, 7, 0})).status, kUnsupported);
  EXPECT_EQ(hub().Call("aggregate1", kGesture, kCommand, Command({1, 0, 0, 0, 0})).status,
            kUnsupported);
  const AopHost::Reply control =
      hub().Call("aggregate1", kGesture, kCommand, Command({5, 7, 0, 0}));
  EXPECT_EQ(control.status, 0u);
  EXPECT_EQ(U32(control.payload), 1u);
  // Far-off wakes: fifteen fit, the sixteenth does not.
  for (int i = 0; i < 16; ++i) {
    const AopHost::Reply r =
        hub().Call("aggregate1", kGesture, kCommand, Command({3, 1, 0, 0, 0, 0, 0, 0, 0x10, 0}));
    EXPECT_EQ(U32(r.payload), i < 15 ? 1u : 0u) << i;
  }
  EXPECT_EQ(U32(hub()
                    .Call("aggregate1", kGesture, kCommand, Command({3, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
                    .payload),
            1u);
}

TEST_F(PoseScenario, AnActionScheduledTwiceIsAppliedOnce) {
  (void)Events(kGesture);
  for (int i = 0; i < 2; ++i) {
    const AopHost::Reply r =
        hub().Call("aggregate1", kGesture, kCommand, Command({3, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(U32(r.payload), 1u);
  }
  board.RunFor(500ms);
  const std::vector<std::vector<std::byte>> reports = Events(kGesture);
  ASSERT_EQ(reports.size(), 1u);
  const std::vector<std::byte> expected = Command({6, 5, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(reports[0], expected);
}

TEST_F(PoseScenario, AnActionDueAtTheEndOfTimeWaits) {
  (void)Events(kGesture);
  const AopHost::Reply r =
      hub().Call("aggregate1", kGesture, kCommand,
                 Command({3, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(U32(r.payload), 1u);
  board.RunFor(500ms);
  EXPECT_TRUE(Events(kGesture).empty());
}

TEST_F(PoseScenario, AWakeIsRunWhileTheCoverIsOpenAndNotWhileItIsClosed) {
  constexpr uint32_t kCover = 2, kClosedNow = 214;  // The folio cover on "aggregate2".
  const auto schedule = [&](uint8_t action) {
    const AopHost::Reply r =
        hub().Call("aggregate1", kGesture, kCommand, Command({3, action, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(U32(r.payload), 1u);
    board.RunFor(200ms);
  };
  const auto actions = [&] {
    std::vector<uint8_t> found;
    for (const auto& payload : Events(kGesture)) found.push_back(static_cast<uint8_t>(payload[1]));
    return found;
  };
  (void)Events(kGesture);
  schedule(1);
  EXPECT_EQ(actions(), std::vector<uint8_t>{1});
  // Attached and closed: both hall sensors see their magnets, the lid lies over the proximity
  // sensor.
  for (const uint32_t pin : {32u, 33u}) {
    aop.peripherals().gpio(0).Drive(pin, false);
    board.RunFor(50ms);
  }
  aop.proximity().set_target(4.0, 5000);
  board.RunFor(200ms);
  const AopHost::Reply closed = hub().GetProperty("aggregate2", kCover, kClosedNow);
  ASSERT_EQ(closed.payload.size(), 1u);
  ASSERT_EQ(closed.payload[0], std::byte{1});
  schedule(5);
  schedule(1);
  EXPECT_EQ(actions(), std::vector<uint8_t>{5});
}

}  // namespace
}  // namespace rig
