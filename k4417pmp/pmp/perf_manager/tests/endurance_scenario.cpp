// The image over a hundred sleeps and wakes with its levels and its energy accounting in use, and
// over an hour that crosses the points where 32-bit counts of the system counter's ticks and of
// microseconds wrap. The hour takes minutes of real time natively, so CI leaves it out: run
// it with --gtest_also_run_disabled_tests.
#include <cmath>
#include <string>

#include "k4417pmp/pmp/perf_manager/tests/fixture.h"
#include "k4417pmp/wire/message.h"

namespace pmp_test {
namespace {

/// Level requests of the host, and their answers once the level holds.
constexpr uint64_t kDcsToTwo = 0x0020410000020000, kDcsToZero = 0x0020410000000000;
constexpr uint64_t kSocToOne = 0x0020400000010000, kSocToZero = 0x0020400000000000;
constexpr uint64_t kDcsAnswer = 0x0020510000000000, kSocAnswer = 0x0020500000000000;

/// The rail whose energy is accounted: ADC codes of its voltage, temperature and current inputs,
/// and its node.
constexpr uint8_t kPcpuVoltage = 1, kPcpuTemperature = 108, kPcpuCurrent = 79;
constexpr uint16_t kVoltageCode = 2500, kTemperatureCode = 1400, kCurrentCode = 200;
constexpr uint32_t kPcpuNode = 1;

/// The rail's power from its codes, by the channel table's gains: µV x µA.
constexpr double PcpuMilliwatts() {
  const double microvolts = 366.0 * kVoltageCode;
  const double microamperes = 13187.0 * kCurrentCode - 600000.0;
  return microvolts * microamperes / 1e9;
}

class Endurance : public PerfScenario {
 protected:
  explicit Endurance(const rig::Options& options = rig::ScenarioOptions())
      : PerfScenario("k4417pmp", options) {}

  /// Boots in mode 1, with the rail's energy accounted.
  void StartLoaded() {
    Start();
    SetMode(1);
    pmp.pmu().SetCode(kPcpuVoltage, kVoltageCode);
    pmp.pmu().SetCode(kPcpuTemperature, kTemperatureCode);
    pmp.pmu().SetCode(kPcpuCurrent, kCurrentCode);
    const uint64_t enable = pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kEnable,
                                     pw::energy::kNodeMask.of(1 << kPcpuNode));
    ASSERT_EQ(Call(enable), pw::message::kSubtype.with(enable, 1u));
  }
  uint64_t FreeHeap() { return pmp.host().reports().Refresh()["Free heap"].value(); }
  uint64_t Energy() { return pmp.pmp().NodeEnergy(kPcpuNode); }
  /// Nothing more came than the answers that were awaited.
  void ExpectNoOtherWord() {
    board.RunFor(2ms);
    const std::optional<uint64_t> word = pmp.pmp().TryReceive();
    EXPECT_FALSE(word.has_value()) << std::hex << *word;
  }
};

TEST_F(Endurance, AHundredSleepsUnderLoadLoseDoubleAndKeepNothing) {
  constexpr int kCycles = 100;
  StartLoaded();
  board.RunFor(20ms);
  const uint64_t free_heap = FreeHeap();
  const size_t first_codes = CodesOf(kDcs).size();
  uint64_t energy = Energy();
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_EQ(Call(kDcsToTwo), kDcsAnswer);
    ASSERT_EQ(Call(kSocToOne), kSocAnswer);
    pmp.coprocessor().Sleep(rig::PowerValue::kRetainedSleep);
    EXPECT_EQ(Level(kDcs), 0u);
    EXPECT_EQ(Level(kSoc), 0u);
    board.RunFor(20ms);
    pmp.coprocessor().Wake();
    AwaitLevel(kDcs, 2);
    AwaitLevel(kSoc, 1);
    ASSERT_EQ(Call(kDcsToZero), kDcsAnswer);
    ASSERT_EQ(Call(kSocToZero), kSocAnswer);
    AwaitLevel(kDcs, 0);
    AwaitLevel(kSoc, 0);
    ExpectNoOtherWord();
    EXPECT_GE(Energy(), energy) << "energy never falls";
    energy = Energy();
  }
  // Each cycle steps DCS up for the request, down for the sleep, up on the wake and down again.
  const std::vector<uint32_t> codes = CodesOf(kDcs);
  ASSERT_EQ(codes.size(), first_codes + 8 * kCycles);
  const uint32_t cycle_codes[] = {5, 6, 5, 4, 5, 6, 5, 4};
  for (size_t i = first_codes; i < codes.size(); ++i)
    ASSERT_EQ(codes[i], cycle_codes[(i - first_codes) % 8]) << "step " << i;
  EXPECT_GT(Energy(), 0u);
  EXPECT_EQ(FreeHeap(), free_heap);
}

/// 30 s short of 2^32 us, which is a whole number of 2^32 ticks: both 32-bit counts of the
/// counter wrap 30 s after the start, and the one of ticks again every 179 s.
rig::Options StartingNearTheWraps() {
  rig::Options options = rig::ScenarioOptions();
  options.counter_start = base::ToTicks(base::Micros((uint64_t{1} << 32) - 30'000'000));
  return options;
}

class NearTheWraps : public Endurance {
 protected:
  NearTheWraps() : Endurance(StartingNearTheWraps()) {}
};

TEST_F(NearTheWraps, DISABLED_AnHourOfLevelsAndEnergyKeepsTimeAnswersAndMemoryNativeOnly) {
  constexpr int kMinutes = 60;
  constexpr double kJoulesAMinute = PcpuMilliwatts() * 60 / 1000;
  // While a CPU cluster is on, the manager samples every 250 us.
  constexpr uint32_t kEfficiencyCluster = 2, kEfficiencyLine = 16;
  constexpr double kSamplesAMinute = 60e6 / 250;
  ASSERT_LT(board.Counter(), base::ToTicks(base::Micros(uint64_t{1} << 32)));
  StartLoaded();
  Write(wp::pd::kClusterState + 4 * kEfficiencyCluster, 1);
  Raise(kEfficiencyLine);
  board.RunFor(100ms);
  const uint64_t free_heap = FreeHeap();
  for (int minute = 0; minute < kMinutes; ++minute) {
    SCOPED_TRACE("minute " + std::to_string(minute));
    const rig::Time end = board.now() + 60s;
    const uint64_t energy = Energy();
    const uint64_t samples = Samples();
    ASSERT_EQ(Call(kDcsToTwo), kDcsAnswer);
    ASSERT_EQ(Call(kDcsToZero), kDcsAnswer);
    ExpectNoOtherWord();
    board.RunFor(end - board.now());
    const double joules = static_cast<double>(Energy() - energy) / 1e9;
    ASSERT_NEAR(joules, kJoulesAMinute, kJoulesAMinute / 1000);
    ASSERT_NEAR(static_cast<double>(Samples() - samples), kSamplesAMinute, 2);
  }
  EXPECT_GT(base::ToMicros(board.Counter()).count(), uint64_t{1} << 32);
  EXPECT_EQ(FreeHeap(), free_heap);
}

}  // namespace
}  // namespace pmp_test
