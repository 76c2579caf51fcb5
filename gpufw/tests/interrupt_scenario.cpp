// The GPU's interrupt and alarm lines and the power-up register sequence, through a kick of the
// host's driver against the register windows and the thermal sensor model.
#include <algorithm>
#include <optional>

#include "gpufw/tests/fixture.h"
#include "gpufw/wire/power_registers.h"
#include "kernel/dev/wire/interrupt_id.h"

namespace gpufw_test {
namespace {

namespace irq_regs = wire::irq_regs;

const mrl_interrupt_id kGpuLine = kernel::wire::ExternalInterrupt(wire::lines::kGpu);
const mrl_interrupt_id kAlarmLine = kernel::wire::ExternalInterrupt(wire::lines::kAlarm);

class Interrupts : public GpuScenario {
 protected:
  bool second_set() const { return GetParam().ends_with("2"); }
  rig::GpuHealth& health() { return gpu.health(); }

  /// Starts and kicks once, so that the GPU is powered up.
  void PowerUp() {
    Start();
    driver().Kick(0);
    board.RunUntil([&] { return gpu.gpu().main().Peek64(irq_regs::kEnable) != 0; }, 10ms,
                   "the power-up");
    board.RunFor(1ms);
  }

  /// Where the firmware wrote `offset` of the main window first, if it did.
  std::optional<size_t> FirstWrite(uint64_t offset) {
    const auto& writes = gpu.gpu().main_writes();
    const auto it = std::ranges::find(writes, offset, &rig::GpuBlock::Write::offset);
    if (it == writes.end()) return std::nullopt;
    return static_cast<size_t>(it - writes.begin());
  }
  size_t WritesTo(uint64_t offset) {
    return std::ranges::count(gpu.gpu().main_writes(), offset, &rig::GpuBlock::Write::offset);
  }
};
INSTANTIATE_TEST_SUITE_P(Images, Interrupts, kImages);

TEST_P(Interrupts, PowerUpWritesTheGroupsInOrderOnce) {
  PowerUp();
  EXPECT_EQ(gpu.gpu().main().Peek64(irq_regs::kEnable), irq_regs::kEnableMask);
  EXPECT_FALSE(gpu.wrapper().IsMasked(kGpuLine));
  EXPECT_FALSE(gpu.wrapper().IsMasked(kAlarmLine));
  // One register of each of several groups, in the table's order.
  const uint64_t order[] = {0x11100, 0x10918, 0x10190, 0x14D28, 0x12100,
                            0x14C58, 0x16420, 0x17140, 0x10278, irq_regs::kEnable};
  std::optional<size_t> last;
  for (const uint64_t offset : order) {
    const std::optional<size_t> at = FirstWrite(offset);
    ASSERT_TRUE(at.has_value()) << std::hex << offset;
    if (last) EXPECT_GT(*at, *last) << std::hex << offset;
    last = at;
  }
  EXPECT_EQ(gpu.gpu().main().Peek64(0x11100), uint64_t{1} << 33);
  EXPECT_EQ(gpu.gpu().main().Peek64(0x10918), 0xAA7F4u | 0x200000u) << "option word c = 0";
  EXPECT_EQ(gpu.gpu().main().Peek64(0x10930), 0x1Bu) << "default vertex arbitration, slice 0";
  // Group 4: under the option word in gpufw_a and gpufw_b, always in the second constant set.
  EXPECT_EQ(FirstWrite(0x11000).has_value(), second_set());
  EXPECT_EQ(gpu.gpu().main().Peek64(0x110A0), second_set() ? 0x10u : 0u);

  const size_t writes = gpu.gpu().main_writes().size();
  driver().Kick(0);
  driver().AwaitRingDrained(0);
  board.RunFor(1ms);
  EXPECT_EQ(WritesTo(irq_regs::kEnable), 1u) << "a power-up while up does nothing";
  EXPECT_EQ(gpu.gpu().main_writes().size(), writes);
}

TEST_P(Interrupts, OptionsShapeTheDefaultsAndOverridesReplaceLanes) {
  driver().config().register_group_option = 1;
  driver().config().lane_option = 0x7FF;
  driver().config().arbitration_option = 6;
  driver().control().time_slice = 0x40;
  // Setting 12 (0x17140 lane 0) and setting 27 (0x17178 lane 2).
  driver().control().lane_overrides = 1u << 12 | 1u << 27;
  driver().control().lane_values[12] = 0x55;
  driver().control().lane_values[27] = 0x0A;
  driver().control().lane_enable_a = 1u << 12;
  driver().control().lane_enable_b = 1u << 27;
  PowerUp();
  const rig::Storage& main = gpu.gpu().main();
  EXPECT_TRUE(FirstWrite(0x11000).has_value());
  EXPECT_EQ(main.Peek64(0x10918), 0x27F4u);
  EXPECT_EQ(main.Peek64(0x10930), 0x401Bu);
  EXPECT_EQ(main.Peek64(0x10938), 0x47u) << "the pixel default takes no time slice";
  // Defaults with every option bit, then the two lanes replaced.
  const uint64_t lanes_17140 = 0x101010101010307 | 1ull << 25 | 1ull << 41 | 1ull << 57;
  EXPECT_EQ(main.Peek64(0x17140), (lanes_17140 & ~0x3FFull) | 0x155);
  EXPECT_EQ(main.Peek64(0x17160), 0x309030103070307u);
  const uint64_t lanes_17178 = 0x30701010101 | 0x200 | 1ull << 25;
  EXPECT_EQ(main.Peek64(0x17178), (lanes_17178 & ~(0x3FFull << 32)) | 0x20Aull << 32);
}

/// The host's own levels and weights, worked out by hand from its words: level word bits 8-9,
/// 6-7, 0-1, 2-3, 4-5 and weight word bits 24-29, 18-23, 0-5, 6-11, 12-17 for vertex, pixel and
/// the three compute queues; register bits 0-1 level, 2-7 weight, 8-23 the time slice.
TEST_P(Interrupts, HostArbitrationHoldsAcrossPowerCycles) {
  struct Unit {
    uint64_t offset;
    uint64_t value;
  };
  constexpr Unit kUnits[] = {{0x10930, 0x3016},
                             {0x10938, 0x3025},
                             {0x10198, 0x3007},
                             {0x101A0, 0x3008},
                             {0x101A8, 0x300E}};
  health().UseProfile();
  driver().control().immediate_power_down = 1;
  driver().control().custom_arbitration = 1;
  driver().control().arbitration_levels = 2u << 8 | 1u << 6 | 3u | 2u << 4;
  driver().control().arbitration_weights = 5u << 24 | 9u << 18 | 1u | 2u << 6 | 3u << 12;
  driver().control().time_slice = 0x30;
  // The arbitration set-up's write of each power-up: the first from `from` on. The weights that
  // the arbiter applies at the end of the power-up come later.
  const auto first_write = [&](uint64_t offset, size_t from) {
    const auto& writes = gpu.gpu().main_writes();
    for (size_t i = from; i < writes.size(); ++i)
      if (writes[i].offset == offset) return writes[i].value;
    return ~uint64_t{0};
  };
  for (uint32_t cycle = 1; cycle <= 2; ++cycle) {
    if (cycle == 1) Start();
    const size_t from = gpu.gpu().main_writes().size();
    driver().Kick(0);
    board.RunUntil([&] { return health().power().power_ups == cycle; }, 10ms, "a power-up");
    for (const Unit& unit : kUnits)
      EXPECT_EQ(first_write(unit.offset, from), unit.value)
          << std::hex << unit.offset << " cycle " << cycle;
    EXPECT_EQ(driver().control().custom_arbitration, 2u) << "applied";
    board.RunUntil([&] { return gpu.gpu().power().state() == 0; }, 10ms, "the power-down");
  }
}

class GuardedPowerUp : public Interrupts {};
INSTANTIATE_TEST_SUITE_P(Images, GuardedPowerUp, testing::Values("gpufw_b", "gpufw_b2"));

TEST_P(GuardedPowerUp, RunsTheHostsSequenceFirst) {
  gpu.Boot();
  wire::GfxInitSequenceEntry entry{};
  entry.kind = wire::GfxInitSequenceEntry::kWrite64;
  entry.offset = 0x15000;
  entry.value = 0x1234;
  board.bus().Store(driver().BusOf(driver().init().init_sequence), entry);
  driver().SendInit();
  driver().AwaitReady();
  driver().Kick(0);
  board.RunUntil([&] { return gpu.gpu().main().Peek64(irq_regs::kEnable) != 0; }, 10ms,
                 "the power-up");
  EXPECT_LT(*FirstWrite(0x15000), *FirstWrite(0x11100));
}

TEST_P(Interrupts, FaultLeavesStatusUnacknowledgedAndWakesRecovery) {
  PowerUp();
  gpu.gpu().main().Poke64(irq_regs::kStatus, irq_regs::kFault.mask() | 0x4);
  gpu.wrapper().SetLevel(kGpuLine, true);
  board.RunUntil([&] { return driver().fault().state == wire::GfxFaultRecord::kHalted; }, 10ms,
                 "the recovery thread");
  board.RunFor(1ms);
  EXPECT_EQ(gpu.wrapper().TimesTaken(kGpuLine), 1u);
  EXPECT_TRUE(gpu.wrapper().IsMasked(kGpuLine));
  EXPECT_EQ(WritesTo(irq_regs::kAcknowledge), 0u);
}

TEST_P(Interrupts, AlarmsOfTwoControllerSensorsAreTakenInOnePass) {
  health().power().enabled_sensors = 0x6;
  health().power().controller_sensors = 0x4;
  PowerUp();
  health().sensors().RaiseAlarm(1, 0);
  health().sensors().RaiseAlarm(2, 0);
  board.RunUntil([&] { return health().sensors().rearms() == 1; }, 10ms, "the re-arm");
  board.RunFor(1ms);
  EXPECT_EQ(health().sensors().status(1), 0u);
  EXPECT_EQ(health().sensors().status(2), 0u);
  EXPECT_EQ(gpu.wrapper().TimesTaken(kAlarmLine), 1u);
  EXPECT_EQ(health().power().latched_alarms[1], 0u) << "cleared once the controller is on";
  EXPECT_FALSE(gpu.wrapper().IsMasked(kAlarmLine));
  // The line is armed again: a second alarm is taken too.
  health().sensors().RaiseAlarm(2, 0);
  board.RunUntil([&] { return health().sensors().rearms() == 2; }, 10ms, "the second re-arm");
}

/// An alarm that stops the firmware. Each needs a cold board: the sensor model keeps its alarms.
struct FatalAlarm {
  uint32_t enabled, controller, soc_hot, soc_hot_alarm;
  uint32_t sensor, alarm;
  bool foreign;
};

class Alarms : public Interrupts {
 protected:
  std::string Stop(const FatalAlarm& c) {
    health().power().enabled_sensors = c.enabled;
    health().power().controller_sensors = c.controller;
    health().power().soc_hot_sensors = c.soc_hot;
    health().power().soc_hot_alarm = c.soc_hot_alarm;
    health().power().soc_hot_threshold = 105;
    PowerUp();
    if (c.foreign) {
      health().sensors().RaiseForeignEvent(0x123);
    } else {
      health().sensors().RaiseAlarm(c.sensor, c.alarm);
    }
    return CrashMessage();
  }

  const std::string prefix = "orvQIVInterruptHandler: !!! Fatal Error: ";
};
INSTANTIATE_TEST_SUITE_P(Images, Alarms, testing::Values("gpufw_a", "gpufw_b2"));

TEST_P(Alarms, AnotherEventThanTheAlarmStops) {
  EXPECT_EQ(Stop({.enabled = 1, .controller = 1, .foreign = true}),
            prefix + "QIV unexpected interupt received!");
}

TEST_P(Alarms, AlarmOfASensorThatIsNotEnabledStops) {
  EXPECT_EQ(Stop({.enabled = 1, .controller = 1, .sensor = 3}),
            prefix + "Received MTR Alarm interrupt from QIV but no match found in MTR hardware!");
}

TEST_P(Alarms, AlarmForNeitherControllerNorSocHotStops) {
  EXPECT_EQ(Stop({.enabled = 1, .controller = 1, .alarm = 1}),
            prefix + "MTR Alarm interrupts not handled!");
}

TEST_P(Alarms, SocHotAlarmStopsWithItsSettings) {
  // Sensor 9 of the host's mask lies beyond the record's eight and is not read.
  EXPECT_EQ(Stop({.enabled = 0x203,
                  .controller = 1,
                  .soc_hot = 0x2,
                  .soc_hot_alarm = 4,
                  .sensor = 1,
                  .alarm = 4}),
            "!!! GPU SoCHot interrupt received. Enabled sensor mask = 0x2. Alarm4 Threshold = 105 "
            "celcius");
}

}  // namespace
}  // namespace gpufw_test
