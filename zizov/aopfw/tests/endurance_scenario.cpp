// The hub over many of the host's sleeps, and over an hour that crosses the points where 32-bit
// counts of the system counter's ticks and of microseconds wrap. The hour takes half a minute of
// real time natively, so CI leaves it out: run it with --gtest_also_run_disabled_tests.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using testing::ElementsAre;

constexpr uint32_t kApp = 0;  // On "misc".
constexpr uint16_t kScheduleWake = 33;
constexpr uint16_t kScheduledWakeReport = 208;
constexpr uint64_t kWakeReason = 1;
constexpr uint16_t kPingReply = spu::opcode::kPing | spu::report_type::kReplyBit;

/// A ping's payload: four bytes that its reply's status takes, and the input that it echoes.
std::vector<std::byte> PingPayload() { return std::vector<std::byte>(8); }

/// Pings that the host sends without waiting, and the replies that come back for them.
class PingLoad {
 public:
  PingLoad(AopHost& hub, uint16_t first_argument) : hub_(hub), next_(first_argument) {}

  void Send(int count) {
    AopHost::Endpoint& misc = hub_.endpoint("misc");
    for (int i = 0; i < count; ++i) {
      const uint16_t argument = next_++;
      hub_.SendMessage("misc", kApp,
                       hub_.Message(misc, 1, spu::opcode::kPing, argument, PingPayload()));
      replies_[argument];
    }
  }
  /// Takes the replies that have arrived out of the endpoint's reports, and counts them.
  void Collect() {
    std::deque<AopHost::Report>& reports = hub_.endpoint("misc").reports;
    std::erase_if(reports, [&](const AopHost::Report& report) {
      if (report.report_class != 2 || report.type != kPingReply) return false;
      const auto sent = replies_.find(report.argument);
      if (sent == replies_.end()) return false;
      ++sent->second;
      return true;
    });
  }
  bool AllAnswered() const {
    return std::ranges::all_of(replies_, [](const auto& sent) { return sent.second != 0; });
  }
  /// The arguments of the pings that did not get exactly one reply, with their count.
  std::map<uint16_t, int> Wrong() const {
    std::map<uint16_t, int> wrong;
    for (const auto& [argument, count] : replies_)
      if (count != 1) wrong[argument] = count;
    return wrong;
  }
  size_t sent() const { return replies_.size(); }

 private:
  AopHost& hub_;
  uint16_t next_;
  std::map<uint16_t, int> replies_;
};

class HostSleeps : public HubScenario {
 protected:
  using HubScenario::HubScenario;
  uint64_t FreeHeap() { return aop.host().reports().Refresh()["Free heap"].value(); }
};

TEST_F(HostSleeps, AHundredScheduledWakesUnderLoadLoseDoubleAndKeepNothing) {
  // Each message rings the doorbell, and the endpoint's queue holds eight words: a burst with the
  // wake's request stays below that.
  constexpr int kCycles = 100, kBurst = 4;
  constexpr uint32_t kSeconds = 1;
  // Start-up lets go of its last blocks within its first second.
  board.RunFor(1s);
  hub().TakeReports("misc");
  AopHost::Endpoint& misc = hub().endpoint("misc");
  const uint64_t free_heap = FreeHeap();
  PingLoad load(hub(), 10'000);

  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    // The wake is armed while a burst of requests is being answered.
    load.Send(kBurst);
    ASSERT_EQ(hub().Call("misc", kApp, kScheduleWake, Bytes(kSeconds)).status, spu::kOk);
    board.RunUntil(
        [&] {
          load.Collect();
          return load.AllAnswered();
        },
        100ms, "the replies before the sleep");
    hub().HostOff("misc");
    misc.doorbells.clear();
    board.RunUntil([&] { return !misc.doorbells.empty(); }, 1100ms, "the scheduled wake");
    // Replies to what the host sends while it wakes are kept until it is on.
    load.Send(kBurst);
    board.RunFor(5ms);
    EXPECT_THAT(misc.doorbells, ElementsAre(kWakeReason));
    hub().HostOn("misc");
    load.Collect();
    const std::vector<AopHost::Report> reports = hub().TakeReports("misc");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, kScheduledWakeReport);
    ASSERT_TRUE(load.Wrong().empty()) << testing::PrintToString(load.Wrong());
  }
  EXPECT_EQ(load.sent(), size_t{2 * kCycles * kBurst});
  EXPECT_FALSE(aop.peripherals().HostForcedAwake());
  EXPECT_EQ(FreeHeap(), free_heap);
}

/// 30 s short of 2^32 us, which is a whole number of 2^32 ticks: both 32-bit counts of the
/// counter wrap 30 s after the start, and the one of ticks again every 179 s.
Options StartingNearTheWraps() {
  Options options = ScenarioOptions();
  options.counter_start = base::ToTicks(base::Micros((uint64_t{1} << 32) - 30'000'000));
  return options;
}

class NearTheWraps : public HostSleeps {
 protected:
  NearTheWraps() : HostSleeps(StartingNearTheWraps()) {}

  /// One ping, answered within `kReplyLimit`, and how long before its arrival the hub stamped its
  /// reply, in microseconds of the board's counter. The arguments and the message counts wrap at
  /// 16 bits, so only one ping is out at a time.
  int64_t Ping() {
    AopHost::Endpoint& misc = hub().endpoint("misc");
    const uint16_t argument = next_argument_++;
    hub().SendMessage("misc", kApp,
                      hub().Message(misc, 1, spu::opcode::kPing, argument, PingPayload()));
    const auto is_reply = [&](const AopHost::Report& report) {
      return report.report_class == 2 && report.type == kPingReply && report.argument == argument;
    };
    board.RunUntil([&] { return std::ranges::any_of(misc.reports, is_reply); }, kReplyLimit,
                   "a ping's reply");
    const auto reply = std::ranges::find_if(misc.reports, is_reply);
    const int64_t lag =
        static_cast<int64_t>(base::ToMicros(board.Counter()).count() - reply->timestamp);
    misc.reports.erase(reply);
    EXPECT_TRUE(std::ranges::none_of(misc.reports, is_reply)) << "a second reply to " << argument;
    return lag;
  }

  /// Arms a wake `seconds` ahead and sleeps: the doorbell rings on its second, not before.
  void SleepUntilTheScheduledWake(uint32_t seconds) {
    AopHost::Endpoint& misc = hub().endpoint("misc");
    ASSERT_EQ(hub().Call("misc", kApp, kScheduleWake, Bytes(seconds)).status, spu::kOk);
    const Time armed = board.now();
    hub().HostOff("misc");
    misc.doorbells.clear();
    board.RunFor(armed + std::chrono::seconds(seconds) - 10ms - board.now());
    EXPECT_TRUE(misc.doorbells.empty()) << "woken early";
    board.RunUntil([&] { return !misc.doorbells.empty(); }, 20ms, "the scheduled wake");
    board.RunFor(5ms);
    EXPECT_THAT(misc.doorbells, ElementsAre(kWakeReason));
    hub().HostOn("misc");
    const std::vector<AopHost::Report> reports = hub().TakeReports("misc");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, kScheduledWakeReport);
  }

 private:
  uint16_t next_argument_ = 0;
};

TEST_F(NearTheWraps, DISABLED_AnHourOfPingsAndSleepsKeepsTimeAnswersAndMemoryNativeOnly) {
  constexpr int kMinutes = 60;
  constexpr Duration kPingPeriod = 40ms;
  // The hub's stamps and the board's counter agree to within this, all hour.
  constexpr int64_t kLagSlackUs = 1'000;
  ASSERT_LT(board.Counter(), base::ToTicks(base::Micros(uint64_t{1} << 32)));
  // Start-up lets go of its last blocks within its first second.
  board.RunFor(1s);
  hub().TakeReports("misc");
  const uint64_t free_heap = FreeHeap();
  const int64_t first_lag = Ping();
  int64_t worst_lag = 0;
  uint64_t pings = 0;
  for (int minute = 0; minute < kMinutes; ++minute) {
    SCOPED_TRACE("minute " + std::to_string(minute));
    const Time end = board.now() + 60s;
    if (minute % 6 == 5) SleepUntilTheScheduledWake(20);
    while (board.now() < end) {
      const Time next = board.now() + kPingPeriod;
      worst_lag = std::max(worst_lag, std::abs(Ping() - first_lag));
      ++pings;
      if (next > board.now()) board.RunFor(next - board.now());
    }
    ASSERT_LE(worst_lag, kLagSlackUs);
  }
  EXPECT_GT(pings, 65'536u) << "the 16-bit arguments and message counts have wrapped";
  EXPECT_GT(base::ToMicros(board.Counter()).count(), uint64_t{1} << 32);
  EXPECT_EQ(FreeHeap(), free_heap);
}

}  // namespace
}  // namespace rig
