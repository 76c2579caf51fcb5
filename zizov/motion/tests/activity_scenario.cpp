// The activity classifier as the host sees it: activity reports (3), the alarm report (5) and the
// step-count report (4) of a handset that rests, is shaken, or is carried by a walker.
#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "rig/hosts/aop/motion_log.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/spmi_links.h"

namespace rig {
namespace {

constexpr uint32_t kMotion = 0x10000017;
constexpr uint16_t kCommand = 32;
constexpr uint32_t kStatic = 0x303;

std::vector<std::byte> Configure(bool steps, uint8_t activity_type = 0, bool elevation = false) {
  std::vector<std::byte> c(46);
  c[0] = std::byte{6};
  c[1] = std::byte{1};               // enableActivity
  c[2] = std::byte{uint8_t(steps)};  // enableStepCounting
  c[4] = std::byte{activity_type};   // The cadence analyser's activity type.
  c[10] = std::byte{1};              // LogLevel
  c[26] = std::byte{uint8_t(elevation)};
  return c;
}

std::vector<std::byte> Alarm(uint32_t trigger, uint64_t duration) {
  std::vector<std::byte> c(16);
  c[0] = std::byte{3};
  (void)base::Store(std::span(c), trigger, 4);
  (void)base::Store(std::span(c), duration, 8);
  return c;
}

struct Seen {
  uint64_t time;  ///< Of the report header, µs.
  std::vector<std::byte> payload;
};

std::vector<Seen> OfCode(const std::vector<AopHost::Report>& reports, uint8_t code, size_t size) {
  std::vector<Seen> found;
  for (const AopHost::Report& r : reports) {
    if (r.type == 196 && r.payload.size() == size && r.payload[0] == std::byte{code}) {
      found.push_back({r.timestamp, r.payload});
    }
  }
  return found;
}

class ActivityScenario : public HubScenario {
 protected:
  void Start(bool steps, uint8_t activity_type = 0) {
    start_ = board.now();
    aop.world().Restart(start_);
    (void)hub().TakeReports("tza");
    ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Configure(steps, activity_type)).status, 0u);
    ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Alarm(0, 10'000'000)).status, 0u);
  }
  uint64_t Since(const Seen& s) const {
    return s.time - static_cast<uint64_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(start_).count());
  }
  Time start_;
};

TEST_F(ActivityScenario, AtRestTheHandsetTurnsStillAndTheStillAlarmFiresOnce) {
  Start(false);
  board.RunFor(60s);
  const std::vector<AopHost::Report> reports = hub().TakeReports("tza");
  const std::vector<Seen> activity = OfCode(reports, 3, 103);
  ASSERT_FALSE(activity.empty());
  std::optional<uint64_t> still_at;
  for (const Seen& s : activity) {
    if (U32(s.payload, 4) == 1 && !still_at) still_at = Since(s);
  }
  ASSERT_TRUE(still_at) << "last code " << U32(activity.back().payload, 4);
  EXPECT_LT(*still_at, 60'000'000u);
  const std::vector<Seen> alarms = OfCode(reports, 5, 16);
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(U32(alarms[0].payload, 4), 0u);
  EXPECT_EQ(alarms[0].payload[1], std::byte{1});  // The host is awake.
  EXPECT_GE(base::Load<uint64_t>(alarms[0].payload, 8).value(), 10'000'000u);
  EXPECT_FALSE(OfCode(reports, 2, 72).empty()) << "log reports at LogLevel 1";
  const std::vector<std::string> lines = DecodeMotionLog(aop.coprocessor().core().file(), reports);
  const auto logged = [&](std::string_view line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(logged("Motion classification at 128 samples at 50hz"));
  EXPECT_TRUE(logged("SetAlarm clear=0, trigger=0, duration=10000000"))
      << (lines.empty() ? "no lines" : lines.front());
}

TEST_F(ActivityScenario, ShakingClearsTheStationaryBitsWithinTenSeconds) {
  Start(false);
  aop.world().Rest(30s).Bounce(15s, 6, 1.5);
  board.RunFor(30s);
  const std::vector<Seen> before = OfCode(hub().TakeReports("tza"), 3, 103);
  ASSERT_FALSE(before.empty());
  ASSERT_NE(U32(before.back().payload, 4) & kStatic, 0u);
  board.RunFor(10s);
  const std::vector<Seen> during = OfCode(hub().TakeReports("tza"), 3, 103);
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(U32(during.back().payload, 4) & kStatic, 0u)
      << "code " << U32(during.back().payload, 4);
}

TEST_F(ActivityScenario, ARadioConnectionAtRestReadsAsAStandingVehicle) {
  Start(false);
  board.RunFor(30s);
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Alarm(4, 5'000'000)).status, 0u);
  const std::vector<std::byte> connected = {std::byte{9}, std::byte{1}, std::byte{0}};
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, connected).status, 0u);
  (void)hub().TakeReports("tza");
  board.RunFor(15s);
  const std::vector<AopHost::Report> reports = hub().TakeReports("tza");
  const std::vector<Seen> activity = OfCode(reports, 3, 103);
  ASSERT_FALSE(activity.empty());
  const std::vector<std::byte>& last = activity.back().payload;
  // Still at motion level 1 or 2, with the second machine in its confirmed-vehicle state.
  const uint32_t code = U32(last, 4);
  EXPECT_TRUE(code == 0x100 || code == 0x200) << "code " << code;
  EXPECT_EQ(last[1], std::byte{3}) << "output kind";
  EXPECT_EQ(last[9], std::byte{1}) << "vehicle flag";
  const std::vector<Seen> alarms = OfCode(reports, 5, 16);
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(U32(alarms[0].payload, 4), 4u);
  EXPECT_GE(base::Load<uint64_t>(alarms[0].payload, 8).value(), 5'000'000u);
}

/// With a modem on the board, whose speed reports reach the classifier.
class BasebandActivityScenario : public ActivityScenario {
 protected:
  void SetUp() override {
    aop.coprocessor().loader().Patch("bbOn", 1);
    ActivityScenario::SetUp();
  }
};

TEST_F(BasebandActivityScenario, FreshSpeedReportsWithoutStepsReadAsAVehicle) {
  Start(false);
  board.RunFor(20s);
  (void)hub().TakeReports("tza");
  // Speed source 7, once a second: recent at every window while no steps are counted.
  for (int i = 0; i < 10; ++i) {
    aop.modem().Send(spu::wire::spmi_link::baseband_type::kEvent, {'A', 7, 0, 0, 0});
    board.RunFor(1s);
  }
  aop.modem().Send(spu::wire::spmi_link::baseband_type::kEvent, {'B', 7, 0, 0, 0});
  board.RunFor(1s);
  const std::vector<AopHost::Report> reports = hub().TakeReports("tza");
  const std::vector<Seen> accepted = OfCode(reports, '!', 8);
  ASSERT_EQ(accepted.size(), 10u) << "one answer a packet; the one without \"A\" is dropped";
  EXPECT_EQ(accepted[0].payload,
            (std::vector<std::byte>{std::byte{'!'}, std::byte{7}, {}, {}, {}, {}, {}, {}}));
  const std::vector<Seen> activity = OfCode(reports, 3, 103);
  ASSERT_FALSE(activity.empty());
  // While a report is at most 1.5 s old: context bit 1, and the second machine in a vehicle
  // state (the speed flag's event 7 mounts it), shown as a standing vehicle.
  const uint64_t stale = accepted.back().time + 1'500'000;
  size_t fresh = 0;
  for (const Seen& s : activity) {
    if (s.time >= stale) continue;
    ++fresh;
    EXPECT_EQ(uint8_t(s.payload[37]), 0x02) << Since(s);
    const uint32_t code = U32(s.payload, 4);
    EXPECT_TRUE(code == 0x100 || code == 0x200) << "code " << code;
    EXPECT_EQ(s.payload[9], std::byte{1}) << "vehicle flag";
  }
  EXPECT_GE(fresh, 3u);
  ASSERT_GE(activity.back().time, stale);
  EXPECT_EQ(uint8_t(activity.back().payload[37]), 0) << "the last report has gone stale";
}

float F32(const std::vector<std::byte>& bytes, size_t offset) {
  return base::Load<float>(bytes, offset).value_or(-1);
}

// The vehicle accumulators' sums, which report 3 carries at 68 and 72. A radio connection puts
// the second activity machine in its confirmed-vehicle state, where each window adds its
// likelihoods (small but not 0 for a handset resting tilted). With the radio gone and a fresh
// speed report, a window ends the drive (state 1, output kind 1); the next is static out of a
// vehicle state and adds the newest values negated: its sums are those from before the last.
TEST_F(BasebandActivityScenario, AStaticWindowAfterTheDriveEndsTakesBackTheLastLikelihoods) {
  Start(false);
  // Windows end 5.13 s after the start and every 2.56 s on.
  aop.world().Rest(1s).Turn({1, 0, 0}, 17, 90);
  board.RunFor(12s);
  const std::vector<std::byte> connected = {std::byte{9}, std::byte{1}, std::byte{0}};
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, connected).status, 0u);
  board.RunFor(14s);
  aop.modem().Send(spu::wire::spmi_link::baseband_type::kEvent, {'A', 1, 0, 0, 0});
  const std::vector<std::byte> disconnected = {std::byte{9}, std::byte{0}, std::byte{1}};
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, disconnected).status, 0u);
  board.RunFor(10s);
  const std::vector<Seen> activity = OfCode(hub().TakeReports("tza"), 3, 103);
  const auto sums = [&](size_t i) {
    return std::make_pair(F32(activity[i].payload, 68), F32(activity[i].payload, 72));
  };
  // The window that ends the drive: the vehicle flag (byte 9) falls.
  size_t end = 0;
  for (size_t i = 1; i < activity.size() && end == 0; ++i) {
    if (activity[i - 1].payload[9] == std::byte{1} && activity[i].payload[9] == std::byte{0}) {
      end = i;
    }
  }
  ASSERT_GT(end, 0u) << "the drive never ended";
  ASSERT_LT(end + 1, activity.size());
  EXPECT_NEAR(Since(activity[end]) / 1e6, 28.17, 0.05);
  const auto [before_a, before_s] = sums(end - 1);
  const auto [last_a, last_s] = sums(end);
  const auto [after_a, after_s] = sums(end + 1);
  // The last window's likelihoods can lie below the sums' rounding (about 1e-26 and 1e-36 after a
  // drive), so that adding them leaves a sum as it was: the sample times that a seed moves decide.
  // They may add, never take away.
  ASSERT_GE(last_a - before_a, 0.f) << "the last window adds a driving-arm likelihood, if any";
  ASSERT_GE(last_s - before_s, 0.f) << "and a driving-stowed one, if any";
  // s + l - l: the sums before the last window, to the rounding of one addition and one
  // subtraction.
  EXPECT_NEAR(after_a, before_a, 2e-7f * last_a);
  EXPECT_NEAR(after_s, before_s, 2e-7f * last_s);
  EXPECT_EQ(U32(activity[end + 1].payload, 4) & kStatic, U32(activity[end + 1].payload, 4))
      << "a static window";
}

TEST_F(ActivityScenario, AWalkersGaitAtTwoHertzCountsAStepACycle) {
  Start(true);
  aop.world().Rest(10s).Bounce(60s, 2, 0.3).Rest(10s);
  board.RunFor(85s);
  const std::vector<Seen> counts = OfCode(hub().TakeReports("tza"), 4, 65);
  ASSERT_FALSE(counts.empty());
  EXPECT_NEAR(double(U32(counts.back().payload, 4)), 120.0, 12.0);
}

// Activity type 17 gives the cadence analyser its short window: the cadence machine waits for a
// gait (state 1), counts it (state 3) and waits again once the walker stands still.
TEST_F(ActivityScenario, TheMotionStateCodeFollowsTheCadenceOfAShortWindow) {
  Start(true, 17);
  aop.world().Rest(10s).Bounce(30s, 2, 0.3).Rest(30s);
  board.RunFor(75s);
  std::vector<std::pair<uint8_t, uint8_t>> codes;  // State, reason.
  for (const Seen& s : OfCode(hub().TakeReports("tza"), 28, 8)) {
    codes.emplace_back(uint8_t(s.payload[1]), uint8_t(s.payload[2]));
  }
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], std::make_pair(uint8_t{1}, uint8_t{0}));  // Switched to the short window.
  EXPECT_EQ(codes[1], std::make_pair(uint8_t{3}, uint8_t{6}));  // Steps with low-band power.
  EXPECT_EQ(codes.back().first, 1) << "waits again at rest";
  // At rest the machine leaves counting through a pause (reason 12, then stillness 4) or at once
  // for a quiet low band (10).
  const uint8_t last = codes.back().second;
  EXPECT_TRUE(last == 4 || last == 5 || last == 10) << int(last);
}

/// The standard atmosphere's pressure at `metres`, Pa.
double PressureAt(double metres) { return 101325 * std::pow(1 - metres / 44330.77, 1 / 0.190263); }

// The step-count report carries the elevation module's newest smoothed pressure (bytes 8 to 23,
// 48 to 60). A handset left still for a minute stops the barometer and the altitude turns
// invalid; motion starts both again.
TEST_F(ActivityScenario, AMinuteStillStopsThePressureAndInvalidatesTheAltitude) {
  start_ = board.now();
  aop.world().Restart(start_);
  aop.world().Rest(100s).Bounce(10s, 2, 0.3);
  (void)hub().TakeReports("tza");
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Configure(true, 0, true)).status, 0u);
  board.RunFor(40s);
  std::vector<Seen> counts = OfCode(hub().TakeReports("tza"), 4, 65);
  ASSERT_FALSE(counts.empty());
  const std::vector<std::byte>& moving = counts.back().payload;
  // The board's 101,325 Pa at 25 °C: sea level.
  EXPECT_NEAR(F32(moving, 8), 101325, 2) << "Pa";
  EXPECT_NEAR(F32(moving, 12), 0, 0.2) << "m";
  EXPECT_EQ(moving[48], std::byte{1}) << "the window's average";
  EXPECT_EQ(base::Load<uint16_t>(moving, 49).value(), 128u) << "samples at 25 Hz";
  EXPECT_EQ(base::Load<uint16_t>(moving, 51).value(), 0u) << "altitude, m";
  EXPECT_GE(F32(moving, 53), 0) << "noise, Pa";
  EXPECT_NEAR(double(U32(moving, 57)), 250, 1) << "tenths of °C";
  // Still (code 1) from about 28 s: the barometer stops a minute later.
  board.RunFor(55s);
  const uint64_t conversions = aop.barometer().conversions();
  board.RunFor(5s);
  EXPECT_EQ(aop.barometer().conversions(), conversions) << "the barometer has stopped";
  counts = OfCode(hub().TakeReports("tza"), 4, 65);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(base::Load<uint16_t>(counts.back().payload, 51).value(), 0x7FFFu);
  // Shaken from 100 s on: the barometer runs and the altitude is valid again.
  board.RunFor(10s);
  EXPECT_GT(aop.barometer().conversions(), conversions + 100);
  counts = OfCode(hub().TakeReports("tza"), 4, 65);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(base::Load<uint16_t>(counts.back().payload, 51).value(), 0u);
}

// A walker climbs three floors of 3.4 m up the stairs; the barometer follows the height.
TEST_F(ActivityScenario, ClimbingThreeFloorsReachesTheHostAsThreeFloorsUp) {
  start_ = board.now();
  aop.world().Restart(start_);
  (void)hub().TakeReports("tza");
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Configure(true, 0, true)).status, 0u);
  // The walker's class is set by the host: the class model is a stand-in.
  std::vector<std::byte> walking(6);
  walking[0] = std::byte{19};
  walking[1] = std::byte{1};
  (void)base::Store(std::span(walking), uint32_t{0x10}, 2);
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, walking).status, 0u);
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Alarm(20, 0)).status, 0u);
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Alarm(21, 0)).status, 0u);
  // A reference below sea level: the reported altitude is negative.
  constexpr int32_t kReference = -100;
  std::vector<std::byte> reference(5);
  reference[0] = std::byte{15};
  (void)base::Store(std::span(reference), kReference, 1);
  ASSERT_EQ(hub().Call("tza", kMotion, kCommand, reference).status, 0u);
  constexpr double kRest = 20, kRate = 0.17, kHeight = 3 * 3.4, kEnd = 60;
  const double climb = kHeight / kRate;
  aop.world()
      .Rest(std::chrono::seconds(int(kRest)))
      .Bounce(std::chrono::milliseconds(int(climb * 1000)), 2, 0.3);
  for (double t = 0; t < kRest + climb + kEnd; t += 0.1) {
    const double h = std::clamp(t - kRest, 0.0, climb) * kRate;
    aop.barometer().set_pressure(PressureAt(h));
    board.RunFor(100ms);
  }
  const std::vector<AopHost::Report> reports = hub().TakeReports("tza");
  const std::vector<Seen> elevation = OfCode(reports, 23, 21);
  ASSERT_FALSE(elevation.empty());
  const Seen& last = elevation.back();
  EXPECT_EQ(U32(last.payload, 8), 3u) << "floors up";
  EXPECT_EQ(U32(last.payload, 12), 0u) << "floors down";
  EXPECT_GT(U32(last.payload, 4), 0u) << "ascended cm";
  const auto altitude = static_cast<int16_t>(base::Load<uint16_t>(last.payload, 2).value_or(0));
  EXPECT_GE(altitude, kReference - 1);
  EXPECT_LE(altitude, kReference + 11) << "the top of the stairs lies 10.2 m up";
  std::vector<uint32_t> floor_alarms;
  for (const Seen& a : OfCode(reports, 5, 16)) floor_alarms.push_back(U32(a.payload, 4));
  EXPECT_EQ(floor_alarms, (std::vector<uint32_t>{20, 21})) << "each fires once";
}

}  // namespace
}  // namespace rig
