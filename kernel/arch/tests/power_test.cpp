// Idle, hibernation and the order of the power callbacks.
#include <algorithm>
#include <bit>
#include <vector>

#include "kernel/arch/tests/fixture.h"

namespace ktest {
namespace {

using enum ArchCommand;
using rig::PowerValue;
using testing::ElementsAre;
using wire::PowerEvent;

constexpr uint64_t kTickMicros = 1000;

/// The endpoints on which the image has asked for a buffer since the transcript had `from` words.
std::vector<uint32_t> BufferRequests(const rig::KernelHost& host, size_t from) {
  using Exchange = rig::MailboxLink::Exchange;
  std::vector<uint32_t> endpoints;
  for (size_t i = from; i < host.transcript().size(); ++i) {
    const Exchange& exchange = host.transcript()[i];
    const bool names_no_address = rig::HostBuffers::IsRequest(exchange.word);
    const bool in_small_units = kernel::wire::message::kType.in(exchange.word) == 1;
    if (exchange.direction == Exchange::Direction::kToHost && exchange.endpoint != 0 &&
        in_small_units && names_no_address) {
      endpoints.push_back(exchange.endpoint);
    }
  }
  std::ranges::sort(endpoints);
  return endpoints;
}

class Hibernation : public SomeConfigs {};
INSTANTIATE_TEST_SUITE_P(Every, Hibernation, testing::ValuesIn(kAllConfigs),
                         testing::PrintToStringParamName());

TEST_P(Hibernation, ThreadsTimersAndFloatingPointCarryOn) {
  image.Boot();
  image.Run(kStartTicker, kTickMicros);
  for (uint64_t wakes = 1; wakes <= 3; ++wakes) {
    board.RunFor(10ms);
    const uint64_t ticks_before = image.Run(kTicks);
    image.Sleep(wakes == 2 ? PowerValue::kSleep : PowerValue::kRetainedSleep);
    board.RunFor(5ms);
    image.Wake();
    board.RunFor(10ms);
    EXPECT_EQ(image.host().management().hello_count(), 1 + wakes);
    EXPECT_EQ(image.Run(kWakeCount), wakes);
    EXPECT_GE(image.Run(kTicks), ticks_before + 10);
  }

  // A tick may come between the two questions.
  const uint64_t steps = image.Run(kSeriesSteps);
  const auto value = std::bit_cast<double>(image.Run(kSeries));
  double expected = 0;
  for (uint64_t i = 0; i < steps; ++i) expected = wire::SeriesStep(expected);
  EXPECT_GE(steps, 60);
  EXPECT_THAT(value, testing::AnyOf(expected, wire::SeriesStep(expected)));
}

class Power : public OneConfig<Config::kAop> {
 protected:
  Power() {
    image.host().KeepWholeTranscript();
    image.Boot();
  }

  std::vector<uint64_t> Events() {
    std::vector<uint64_t> events;
    while (const uint64_t event = image.Run(kNextPowerEvent)) events.push_back(event);
    return events;
  }

  rig::ManagementHost& management = image.host().management();
};

TEST_F(Power, BuffersAreRequestedAgainOnlyAfterAColdState) {
  const auto requests_after = [&](uint64_t value) {
    const size_t mark = image.host().transcript().size();
    image.Sleep(static_cast<PowerValue>(value));
    EXPECT_EQ(image.host().transcript().back().word, 0x0070'0000'0000'0000 | value);
    image.Wake();
    board.RunFor(10ms);
    return BufferRequests(image.host(), mark);
  };
  board.RunFor(10ms);
  EXPECT_THAT(requests_after(0x201), ElementsAre());
  EXPECT_THAT(requests_after(0x001), ElementsAre(1, 2, 4));
}

TEST_F(Power, CyclesWithTheHostAsleepLeakNothing) {
  const auto cycle = [&] {
    management.ReportHostPower(PowerValue::kSleep);
    image.Sleep(PowerValue::kSleep);
    image.Wake();
    management.ReportHostPower(PowerValue::kOn);
    return image.host().reports().Refresh()["Free heap"].value();
  };
  const uint64_t free_heap = cycle();
  for (int i = 0; i < 40; ++i) ASSERT_EQ(cycle(), free_heap);
}

TEST_F(Power, CallbacksRunBackwardsGoingDownAndForwardsComingUp) {
  image.Run(kWatchPower);
  image.Sleep(PowerValue::kSleep);
  image.Wake();
  EXPECT_THAT(Events(),
              ElementsAre(PowerEvent(3, 16, 3), PowerEvent(2, 16, 3), PowerEvent(1, 16, 3),
                          PowerEvent(1, 3, 16), PowerEvent(2, 3, 16), PowerEvent(3, 3, 16)));
}

TEST_F(Power, HoldTakenOnTheWayIntoIdleCancelsIt) {
  image.Run(kWatchPower);
  image.Run(kHoldOnNextIdle, 2);
  management.ReleasePowerHold();
  board.RunFor(1s);
  EXPECT_THAT(Events(), ElementsAre(PowerEvent(3, 16, 9), PowerEvent(2, 16, 9),
                                    PowerEvent(2, 9, 16), PowerEvent(3, 9, 16)));
  EXPECT_EQ(image.Run(kSleepCount), 0);
}

TEST_F(Power, IdlesForTenSecondsWithoutDriftOrLeak) {
  image.Run(kStartTicker, kTickMicros);
  const uint64_t free_heap = image.host().reports().Refresh()["Free heap"].value();
  const uint64_t ticks_before = image.Run(kTicks);
  management.ReleasePowerHold();
  board.RunFor(10s);

  EXPECT_NEAR(image.Run(kTicks) - ticks_before, 10'000, 1);
  EXPECT_NEAR(image.Run(kSleepCount), 10'000, 10);
  EXPECT_EQ(image.host().reports().Refresh()["Free heap"].value(), free_heap);
}

TEST_F(Power, CoreThatLosesPowerInIdleResumes) {
  image.Run(kStartTicker, kTickMicros);
  management.ReleasePowerHold();
  board.RunFor(5500us);
  image.core().PowerOff();
  image.loader().Start();
  board.RunFor(10ms);
  EXPECT_EQ(image.Run(kWakeCount), 1);
  EXPECT_EQ(image.Run(kTicks), 15);
  EXPECT_EQ(management.hello_count(), 1);
}

TEST_F(Power, OffAfterAnIdleLeavesNothingToResume) {
  constexpr uint64_t kResumeFlag = 0x358, kResumeDue = 0xCAFE4B0B;
  const uint64_t flag = image.core().Section("_mrl_power").address + kResumeFlag;
  management.ReleasePowerHold();
  board.RunFor(5ms);
  EXPECT_EQ(board.bus().Read64(flag), kResumeDue);
  image.Sleep(PowerValue::kOff);
  EXPECT_NE(board.bus().Read64(flag), kResumeDue);
}

TEST_F(Power, KernelStacksKeepAQuarterSpareArm64Only) {
  image.Run(kStartTicker, kTickMicros);
  management.ReleasePowerHold();
  image.Sleep(PowerValue::kSleep);
  image.Wake();
  image.host().crash_log().Snapshot();

  const rig::Report report = image.host().reports().Refresh();
  for (const char* name : {"power", "mrl_ep_w", "IRQ"}) {
    EXPECT_LE(report["Used stack"][name].value, report["Total stack"][name].value * 3 / 4) << name;
  }
}

using LightIdle = OneConfig<Config::kPmp>;

TEST_F(LightIdle, IsSkippedWhileATimerIsDueWithinTheLatency) {
  const auto sleeps_with_period = [&](uint64_t micros) {
    image.Boot();
    image.Run(kStartTicker, micros);
    image.host().management().ReleasePowerHold();
    board.RunFor(20ms);
    return image.Run(kSleepCount);
  };
  EXPECT_EQ(sleeps_with_period(150), 0);
  EXPECT_NEAR(sleeps_with_period(1000), 20, 2);
}

}  // namespace
}  // namespace ktest
