// The power-state machine against the power controller's model: the GPU is powered while it has
// work and off once the host lets it go, and the power model programs the estimator for the
// state in force.
#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "gpufw/tests/fixture.h"
#include "rig/devices/gpu/thermal_plant.h"
#include "rig/hosts/gpu/gpu_work.h"

namespace gpufw_test {
namespace {

constexpr uint64_t kDynamicWord = 0x10EC0, kLeakageWord = 0x10F70, kMinimumPower = 0x58;

/// Power management on with the rig's synthetic profile: V1 700, V2 800, VT 750 mV, K 1.5, G 1,
/// L1 = L2 = 1000, 60 °C, shift 0.
class Power : public GpuScenario {
 protected:
  void StartPowered() {
    gpu.health().UseProfile();
    Start();
    driver().Kick(0);
    board.RunUntil([&] { return gpu.gpu().power().state() == 1; }, 10ms, "the GPU's power-up");
    board.RunFor(1ms);
  }

  uint64_t Main(uint64_t offset) { return gpu.gpu().main().Peek64(offset); }
};
INSTANTIATE_TEST_SUITE_P(Images, Power, kImages);

TEST_P(Power, KickPowersTheGpuUpAndPublishesTheState) {
  StartPowered();
  EXPECT_EQ(driver().control().current_state, 1u);
  EXPECT_EQ(gpu.health().power().current_state, 1u);
  EXPECT_EQ(gpu.health().power().started, 1u);
  EXPECT_EQ(gpu.health().power().power_ups, 1u);
  EXPECT_EQ(gpu.gpu().power().changes(), 1u);
}

TEST_P(Power, PowerModelProgramsTheEstimatorForTheState) {
  StartPowered();
  const uint64_t dynamic = Main(kDynamicWord);
  EXPECT_NEAR(static_cast<double>(dynamic & 0xFFFF), 6123, 1);
  EXPECT_NEAR(static_cast<double>(dynamic >> 16 & 0xFFFF), 4107, 1);
  EXPECT_NEAR(static_cast<double>(dynamic >> 32), 5, 1);
  const bool second_set = GetParam().ends_with("2");
  const uint64_t leakage = Main(kLeakageWord);
  EXPECT_NEAR(static_cast<double>(leakage >> 16), second_set ? 318 : 292, 1);
  EXPECT_NEAR(static_cast<double>(leakage & 0xFFFF), second_set ? 171 : 157, 1);
  EXPECT_EQ(gpu.health().power().temperature, 60u);
  EXPECT_EQ(Main(0x10ED8), 0x0040201008040201u) << "the estimator's fixed set-up";
  EXPECT_EQ(Main(0x11D88), 1u);
}

TEST_P(Power, ImmediatePowerDownTurnsTheGpuOffUntilTheNextKick) {
  driver().control().immediate_power_down = 1;
  StartPowered();
  board.RunUntil([&] { return gpu.gpu().power().state() == 0; }, 10ms, "the power-down");
  board.RunFor(1ms);
  EXPECT_EQ(driver().control().current_state, 0u);
  EXPECT_EQ(gpu.health().power().state, 4u) << "powered down";
  EXPECT_EQ(gpu.health().power().gpu_idle, 1u);

  // The next kick powers it up for its work, and with nothing to do it goes off again.
  driver().Kick(0);
  board.RunUntil([&] { return gpu.health().power().power_ups == 2; }, 10ms, "the second power-up");
  board.RunUntil([&] { return gpu.gpu().power().changes() == 4 && gpu.gpu().power().state() == 0; },
                 10ms, "the second power-down");
  EXPECT_EQ(driver().control().current_state, 0u);
  EXPECT_EQ(gpu.gpu().power().state(), 0u);
  EXPECT_GT(gpu.gpu().power().time_in(1), 0ns);
}

}  // namespace
}  // namespace gpufw_test

namespace gpufw_test {
namespace {

/// Sampling ticks of 10 ms with every controller at 300 and the host's caps at 300: the
/// utilisation controller's fixed limit alone chooses.
class Ticks : public Power {
 protected:
  void StartTicking(uint32_t utilisation_limit) {
    gpu.health().UseProfile();
    wire::GpuPowerRecord& power = gpu.health().power();
    power.period_ms = 10;
    for (wire::GfxControllerBlock* block : {&power.host_run, &power.thermal, &power.power_limit})
      block->limit = 300;
    power.power_limit.fixed_limit = 300;
    driver().control().host_cap_a = 300;
    driver().control().host_cap_b = 300;
    driver().control().utilisation_fixed = utilisation_limit;
    Start();
    driver().Kick(0);
    board.RunUntil([&] { return gpu.gpu().power().state() != 0; }, 10ms, "the GPU's power-up");
  }
};
INSTANTIATE_TEST_SUITE_P(Images, Ticks, testing::Values("gpufw_a", "gpufw_b2"));

TEST_P(Ticks, LimitBetweenStatesDithersWithinThePeriod) {
  StartTicking(250);
  const rig::PowerController& harrow = gpu.gpu().power();
  // The first tick selects states 2 and 3, half a period each: low first, then high.
  board.RunUntil([&] { return gpu.health().power().mode == 1; }, 20ms, "the first selection");
  EXPECT_EQ(gpu.health().power().limit, 250u);
  EXPECT_EQ(gpu.health().power().low_state, 2u);
  EXPECT_EQ(gpu.health().power().high_state, 3u);
  board.RunFor(1ms);
  EXPECT_EQ(harrow.state(), 2u);
  board.RunFor(5ms);
  EXPECT_EQ(harrow.state(), 3u);
}

/// Under full load for 100 periods, a limit of 2.5 states splits the time between states 2 and 3
/// in half, and the frequency that the firmware measures from the cycle and reference counters is
/// the one the GPU's clock ran at.
TEST_P(Ticks, DitherSharesTheTimeAndTheCountersShowTheClock) {
  using Micro = std::chrono::duration<double, std::micro>;
  constexpr uint32_t kFrequencyTrace = 531, kPowerClass = 1u << 2;
  rig::GpuWork work(gpu);
  driver().control().trace_enable[0] = kPowerClass;
  StartTicking(250);
  rig::GpuWork::Channel& channel = work.AddChannel(2, 0, 30);
  work.Push(channel, work.Compute(channel, {.value = 1, .work_us = 5'000'000}));
  work.Kick(channel);
  board.RunFor(25ms);
  const rig::PowerController& harrow = gpu.gpu().power();
  const auto in2 = harrow.time_in(2), in3 = harrow.time_in(3);
  const uint64_t cycles = harrow.cycles();
  const rig::Time from = board.now();
  static_cast<void>(driver().ReadTrace());
  std::vector<uint32_t> measured;
  for (uint32_t block = 0; block < 10; ++block) {
    board.RunFor(100ms);
    for (const wire::GfxTraceRecord& record : driver().ReadTrace()) {
      if (wire::GfxTraceRecord::kEvent.in(record.event_and_thread) == kFrequencyTrace)
        measured.push_back(record.argument);
    }
  }
  const double time2 = Micro(harrow.time_in(2) - in2).count();
  const double time3 = Micro(harrow.time_in(3) - in3).count();
  const double share2 = 100 * time2 / (time2 + time3);
  EXPECT_NEAR(share2, 50, 2) << "percent of the time in state 2";
  const double clock =
      static_cast<double>(harrow.cycles() - cycles) / Micro(board.now() - from).count();
  ASSERT_GE(measured.size(), 90u);
  const double mean = std::accumulate(measured.begin(), measured.end(), 0.0) / measured.size();
  EXPECT_NEAR(mean, clock, clock / 100) << "MHz, measured against the model's";
}

/// A host cap of 40 gates the GPU off for part of each 10 ms period: 60 % of it by the limit's
/// share, or the host's fixed off time (control word 0x20) when it sets one.
class Duty : public Ticks {
 protected:
  /// How long the first tick's deferred power-down keeps the GPU off before it is reported off.
  rig::Duration OffPart(uint32_t off_us) {
    wire::GfxConfigRecord& config = driver().config();
    config.check_enabled = 1;
    config.progress_interval = 1'000;
    driver().control().duty_off_us = off_us;
    StartTicking(300);
    driver().control().host_cap_a = 40;
    board.RunUntil([&] { return gpu.gpu().power().state() == 0; }, 20ms, "the duty power-down");
    const rig::Time off = board.now();
    const wire::GpuPowerRecord& power = gpu.health().power();
    EXPECT_EQ(power.mode, 2u);
    EXPECT_EQ(power.limit_results[4], 7u) << "the host cap's reason";
    EXPECT_EQ(power.state, 2u) << "powering down with a delay";
    board.RunUntil([&] { return power.state == 4; }, 20ms, "the end of the off part");
    return board.now() - off;
  }
  double OnUnderLoad(uint32_t jobs, uint32_t work_us, rig::Duration window);
};
INSTANTIATE_TEST_SUITE_P(Images, Duty, testing::Values("gpufw_a", "gpufw_b2"));

TEST_P(Duty, OffPartIsTheLimitsShareOfThePeriod) {
  using Milli = std::chrono::duration<double, std::milli>;
  EXPECT_NEAR(Milli(OffPart(0)).count(), 6, 0.2);
}

TEST_P(Duty, HostsFixedOffTimeIsTheOffPart) {
  using Milli = std::chrono::duration<double, std::milli>;
  EXPECT_NEAR(Milli(OffPart(2'000)).count(), 2, 0.2);
}

/// Under full load the cap still gates the GPU: the stop requests preempt the resident compute
/// work, the GPU is off for 60 % of each period, and the work resumes at every power-up. Answers
/// the percent of `window` that the GPU was powered, and checks that the work ran all that time.
double Duty::OnUnderLoad(uint32_t jobs, uint32_t work_us, rig::Duration window) {
  using Milli = std::chrono::duration<double, std::milli>;
  rig::GpuWork work(gpu);
  driver().config().check_enabled = 1;
  driver().config().progress_interval = 1'000;
  StartTicking(300);
  rig::GpuWork::Channel& channel = work.AddChannel(2, 0, 30);
  for (uint32_t job = 1; job <= jobs; ++job)
    work.Push(channel, work.Compute(channel, {.value = job, .work_us = work_us}));
  work.Kick(channel);
  driver().control().host_cap_a = 40;
  board.RunFor(50ms);
  const rig::PowerController& harrow = gpu.gpu().power();
  const rig::Duration off = harrow.time_in(0);
  const rig::Time from = board.now();
  board.RunFor(window);
  const double on = 100 * (1 - Milli(harrow.time_in(0) - off) / Milli(board.now() - from));
  // The compute unit ran, in whole jobs and in slices that a stop ended, while the GPU was up.
  double ran = 0;
  const rig::DataMasters& model = gpu.gpu().data_masters();
  for (const auto* log : {&model.runs(), &model.stops()}) {
    for (const rig::DataMasters::Run& run : *log) {
      if (run.end <= from || run.unit != rig::DataMasters::kCompute) continue;
      ran += Milli(run.end - std::max(run.start, from)).count();
    }
  }
  EXPECT_NEAR(100 * ran / Milli(window).count(), on, 5) << "percent of the time the work ran";
  EXPECT_LT(work.Stamp(30), jobs) << "the work is not done yet";
  return on;
}

TEST_P(Duty, CapGatesTheGpuUnderALongJob) {
  EXPECT_NEAR(OnUnderLoad(1, 5'000'000, 1s), 40, 5) << "percent of the time powered";
  EXPECT_GE(gpu.gpu().data_masters().stops().size(), 95u) << "one stop a period";
}

TEST_P(Duty, CapGatesTheGpuUnderShortJobs) {
  EXPECT_NEAR(OnUnderLoad(100, 2'000, 400ms), 40, 5) << "percent of the time powered";
}

/// Host words out of range: nine averaging filters (the record holds five, then the final
/// stage), windows of 0, a residency slot index past the twelve slots and a fixed limit of 9
/// states with three. Each is cut to what fits, and the limit to the highest state.
TEST_P(Ticks, HostSettingsOutOfRangeAreCut) {
  StartTicking(900);
  wire::GpuPowerRecord& power = gpu.health().power();
  wire::GfxControlRecord& control = driver().control();
  for (wire::GfxControllerBlock* block : {&power.host_run, &power.thermal, &power.power_limit})
    block->limit = 900;
  power.host_run.fixed_limit = 900;
  power.power_limit.fixed_limit = 900;
  power.averaged_enable = 1;
  power.default_budget = 1000;
  power.averaged.ceiling = 300;
  power.averaged.maximum = 1000;
  power.residency_slot = 1000;
  control.filter_count = 9;
  control.averaged_fixed_limit = 900;
  control.averaged_reload = 1;
  board.RunFor(25ms);
  EXPECT_EQ(control.averaged_reload, 0u) << "taken";
  EXPECT_EQ(power.filter_count, 5u);
  EXPECT_EQ(power.averaged.ceiling, 300) << "the final stage is not a sixth filter";
  for (const wire::GfxAveragingFilter& filter : power.filters) {
    EXPECT_EQ(filter.max_steps, 4) << "a window of 0 is one period";
    EXPECT_EQ(filter.gain, 1.0f);
  }
  EXPECT_GT(power.residency_slots[11], 0u) << "the last slot takes the residency";
  EXPECT_EQ(power.limit, 300u);
  EXPECT_EQ(power.mode, 0u);
  EXPECT_EQ(gpu.gpu().power().state(), 3u);
}

TEST_P(Ticks, WholeStateLimitHoldsOneState) {
  StartTicking(200);
  board.RunFor(100ms);
  EXPECT_EQ(gpu.health().power().mode, 0u);
  EXPECT_EQ(gpu.gpu().power().state(), 2u);
  EXPECT_EQ(driver().control().current_state, 2u);
}

}  // namespace
}  // namespace gpufw_test

namespace gpufw_test {
namespace {

/// Sensor 0 feeds the thermal controller: target 70 °C, proportional gain 0.25, a power table of
/// 0, 30, 60 and 100 percent.
class Thermal : public Ticks {
 protected:
  void StartHot(double celsius) {
    const uint32_t table[] = {0, 30, 60, 100};
    for (uint32_t s = 0; s < 4; ++s) driver().config().power_table[s] = table[s];
    wire::GpuPowerRecord& power = gpu.health().power();
    gpu.health().sensors().SetTemperature(0, celsius);
    StartTicking(300);
    power.enabled_sensors = 1;
    power.controller_sensors = 1;
    wire::GfxControllerBlock& block = power.thermal;
    block = {.max_steps = 4,
             .gain = 1,
             .minimum = 0,
             .maximum = 1000,
             .proportional_gain = 0.25f,
             .floor = 0,
             .ceiling = 300,
             .target = 7000,
             .limit = 300};
  }
};
INSTANTIATE_TEST_SUITE_P(Images, Thermal, testing::Values("gpufw_a", "gpufw_b2"));

TEST_P(Thermal, HotSensorLimitsThePerformance) {
  StartHot(90.0);
  // One tick: the rig has no thermal plant, so the sensor would stay hot for ever.
  board.RunFor(12ms);
  const wire::GpuPowerRecord& power = gpu.health().power();
  EXPECT_EQ(power.thermal_controller_active, 1u);
  // Output 0.25 x (9000 - 7000) = 500 of 1000: headroom 50 %, between states 1 and 2.
  EXPECT_EQ(power.thermal.limit, 166u);
  EXPECT_EQ(power.limit, 166u);
  EXPECT_EQ(power.limit_results[4], 3u) << "the thermal controller's reason";
}

TEST_P(Thermal, CoolSensorLeavesTheControllerOff) {
  StartHot(50.0);
  board.RunFor(12ms);
  EXPECT_EQ(gpu.health().power().thermal_controller_active, 0u);
  EXPECT_EQ(gpu.health().power().limit, 300u);
}

/// Under full load a die that state 3 would hold at 90 °C, and state 2 at 65 °C, with a time
/// constant of half a second. The host sets the target, 75 °C, and the gains through its control
/// words; the controller must find the dither between states 2 and 3 that holds it there.
TEST_P(Thermal, ControllerHoldsThePlantAtTheHostsTarget) {
  constexpr uint32_t kTarget = 7500;
  rig::ThermalPlant plant(board, gpu.gpu().power(), gpu.health().sensors(),
                          {.rise = {0, 15, 35, 60}, .sensors = 0x1});
  rig::GpuWork work(gpu);
  StartHot(30.0);
  gpu.health().power().thermal.target = 0;
  wire::GfxControlRecord& control = driver().control();
  control.thermal_target = kTarget;
  control.thermal_proportional_gain = 0.3f;
  control.thermal_integral_gain = 0.01f;
  control.thermal_reload = 1;
  rig::GpuWork::Channel& channel = work.AddChannel(2, 0, 30);
  work.Push(channel, work.Compute(channel, {.value = 1, .work_us = 20'000'000}));
  work.Kick(channel);

  board.RunFor(4s);
  EXPECT_EQ(control.thermal_reload, 0u) << "the request was taken";
  double coolest = 1000, hottest = 0;
  for (uint32_t tick = 0; tick < 100; ++tick) {
    board.RunFor(10ms);
    coolest = std::min(coolest, plant.celsius());
    hottest = std::max(hottest, plant.celsius());
    ASSERT_EQ(gpu.health().power().limit_results[4], 3u) << "the thermal controller's reason";
  }
  EXPECT_NEAR(coolest, kTarget / 100.0, 1.0);
  EXPECT_NEAR(hottest, kTarget / 100.0, 1.0);
  EXPECT_GT(gpu.gpu().power().time_in(3), 100ms) << "held by dithering, not at state 2";
  // 75 °C is 45 above ambient: 40 % of each period at state 3 and the rest at state 2.
  EXPECT_NEAR(gpu.health().power().thermal.limit, 240u, 5);
}

}  // namespace
}  // namespace gpufw_test

namespace gpufw_test {
namespace {

TEST_P(Power, SleepWaitsForTheGpuOffAndKeepsThePowerControllerWords) {
  driver().control().immediate_power_down = 1;
  StartPowered();
  board.RunUntil([&] { return gpu.gpu().power().state() == 0; }, 10ms, "the power-down");
  for (uint32_t i = 0; i < 7; ++i) gpu.gpu().power().Poke32(0x14040 + 4 * i, 0x100 + i);
  gpu.Sleep(rig::PowerValue::kRetainedSleep);
  EXPECT_EQ(driver().control().awake, 0u);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(driver().root().saved_power_words[i], 0x100 + i);
  // The power controller forgets them while the co-processor sleeps; the wake writes them back.
  for (uint32_t i = 0; i < 7; ++i) gpu.gpu().power().Poke32(0x14040 + 4 * i, 0);
  // The domain is held above its lowest state; the wake from a saved context lets it go.
  gpu.gpu().power().Poke32(kMinimumPower, 1);
  gpu.Wake();
  board.RunUntil([&] { return driver().control().awake == 1; }, 10ms, "the wake");
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(gpu.gpu().power().Peek32(0x14040 + 4 * i), 0x100 + i);
  EXPECT_EQ(gpu.gpu().power().Peek32(kMinimumPower) & 1, 0u);
  driver().Kick(0);
  board.RunUntil([&] { return gpu.health().power().power_ups == 2; }, 10ms,
                 "the next job's power-up");
}

}  // namespace
}  // namespace gpufw_test
