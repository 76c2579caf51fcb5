// The activity classifier as the host sees it: activity reports (3), the alarm report (5) and the
// step-count report (4) of a handset that rests, is shaken, or is carried by a walker.
#include <optional>

#include <gtest/gtest.h>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/spmi_links.h"

namespace rig {
namespace {

constexpr uint32_t kMotion = 0x10000017;
constexpr uint16_t kCommand = 32;
constexpr uint32_t kStatic = 0x303;

std::vector<std::byte> Configure(bool steps) {
  std::vector<std::byte> c(46);
  c[0] = std::byte{6};
  c[1] = std::byte{1};               // enableActivity
  c[2] = std::byte{uint8_t(steps)};  // enableStepCounting
  c[10] = std::byte{1};              // LogLevel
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
  void Start(bool steps) {
    start_ = board.now();
    aop.world().Restart(start_);
    (void)hub().TakeReports("tza");
    ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Configure(steps)).status, 0u);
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

TEST_F(ActivityScenario, AWalkersGaitAtTwoHertzCountsAStepACycle) {
  Start(true);
  aop.world().Rest(10s).Bounce(60s, 2, 0.3).Rest(10s);
  board.RunFor(85s);
  const std::vector<Seen> counts = OfCode(hub().TakeReports("tza"), 4, 65);
  ASSERT_FALSE(counts.empty());
  EXPECT_NEAR(double(U32(counts.back().payload, 4)), 120.0, 12.0);
}

}  // namespace
}  // namespace rig
