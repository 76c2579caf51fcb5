// The barometer's two other ways of timing its conversions, each on an image built for it: normal
// mode, where the chip converts by itself at the standby time that the sequencer sets, and forced
// conversions triggered by the driver's own timer, three failed triggers in a row being fatal.
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/barometer.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;
namespace baro = spu::barometer;

constexpr uint32_t kPressure = 0x10000014;
constexpr uint16_t kPressureType = 196;
constexpr uint32_t kTimingModeKey = 87;
/// 101.325 kPa in 16.16; 2 Pa in 16.16 kPa.
constexpr int32_t kStandardAtmosphere = 0x655333;
constexpr double kTwoPascal = 2 * 65.536;

class PressureTimingScenario : public Scenario {
 protected:
  explicit PressureTimingScenario(const char* image) : aop(board, {.imu = true, .image = image}) {}

  void SetUp() override {
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
    // The speaker amplifiers' set-up shares the barometer's bus for its first second.
    board.RunUntil(
        [this] { return aop.bottom_amp().configured() && aop.actuator_amp().configured(); }, 5s,
        "the speaker amplifiers' set-up");
  }
  uint32_t SetInterval(uint32_t interval) {
    return aop.hub().SetProperty("pressure", kPressure, 0, Bytes(interval)).status;
  }
  uint32_t TimingMode() {
    return U32(aop.hub().GetProperty("pressure", kPressure, kTimingModeKey).payload);
  }
  /// The report times of the samples that come in `span`; each reads as the chip's pressure.
  std::vector<uint64_t> SampleTimes(Duration span) {
    (void)aop.hub().TakeReports("pressure");
    board.RunFor(span);
    std::vector<uint64_t> times;
    for (const AopHost::Report& report : aop.hub().TakeReports("pressure")) {
      if (report.type != kPressureType) continue;
      EXPECT_NEAR(static_cast<int32_t>(U32(report.payload, 2)), kStandardAtmosphere, kTwoPascal);
      times.push_back(report.timestamp);
    }
    return times;
  }
  static void ExpectSpacing(const std::vector<uint64_t>& times, double spacing_us,
                            double tolerance_us) {
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), spacing_us, tolerance_us) << i;
  }
  uint8_t Register(uint8_t address) { return aop.barometer()[address]; }

  AopBoard aop;
};

class NormalModeScenario : public PressureTimingScenario {
 protected:
  NormalModeScenario() : PressureTimingScenario("aopfw_pressure_normal_mode") {}
};

/// The chip's own period is its measurement (1 + 4 + 32 + 0.5 ms at the oversampling of the rate
/// codes) and its standby time: 62.5 ms for 100 ms, 125 ms for 200 ms.
TEST_F(NormalModeScenario, TheChipConvertsByItselfAtTheStandbyTimeOfTheRate) {
  EXPECT_EQ(TimingMode(), 0u);
  ASSERT_EQ(SetInterval(100'000), spu::kOk);
  board.RunFor(300ms);
  EXPECT_EQ(Register(baro::reg::kMeasure), 0x54 | baro::measure::kNormal);
  EXPECT_EQ(Register(baro::reg::kConfig) >> 5, 1);
  const std::vector<uint64_t> fast = SampleTimes(1s);
  ASSERT_GE(fast.size(), 9u);
  ExpectSpacing(fast, 100'000, 100);

  // A new rate: the chip is stopped, and started again no sooner than 50 ms later.
  const uint64_t conversions = aop.barometer().conversions();
  ASSERT_EQ(SetInterval(200'000), spu::kOk);
  board.RunFor(49ms);
  EXPECT_EQ(Register(baro::reg::kMeasure) & baro::measure::kModeMask, baro::measure::kSleep);
  EXPECT_LE(aop.barometer().conversions(), conversions + 1);
  board.RunFor(300ms);
  EXPECT_EQ(Register(baro::reg::kConfig) >> 5, 2);
  EXPECT_EQ(Register(baro::reg::kMeasure), 0x54 | baro::measure::kNormal);
  const std::vector<uint64_t> slow = SampleTimes(1s);
  ASSERT_GE(slow.size(), 5u);
  ExpectSpacing(slow, 162'500, 100);

  // Off: the chip sleeps and nothing more comes.
  ASSERT_EQ(SetInterval(0), spu::kOk);
  board.RunFor(100ms);
  EXPECT_EQ(Register(baro::reg::kMeasure) & baro::measure::kModeMask, baro::measure::kSleep);
  EXPECT_TRUE(SampleTimes(500ms).empty());
}

class ForcedByDriverScenario : public PressureTimingScenario {
 protected:
  ForcedByDriverScenario() : PressureTimingScenario("aopfw_pressure_forced_by_driver") {}
};

TEST_F(ForcedByDriverScenario, EachIntervalTheDriverTriggersOneConversion) {
  EXPECT_EQ(TimingMode(), 1u);
  ASSERT_EQ(SetInterval(40'000), spu::kOk);
  board.RunFor(200ms);
  const uint64_t conversions = aop.barometer().conversions();
  const std::vector<uint64_t> times = SampleTimes(1s);
  EXPECT_NEAR(static_cast<double>(aop.barometer().conversions() - conversions), 25, 1);
  ASSERT_GE(times.size(), 24u);
  ExpectSpacing(times, 40'000, 100);

  ASSERT_EQ(SetInterval(0), spu::kOk);
  board.RunFor(100ms);
  EXPECT_EQ(Register(baro::reg::kMeasure) & baro::measure::kModeMask, baro::measure::kSleep)
      << "the last forced conversion ended by itself";
  const uint64_t stopped = aop.barometer().conversions();
  EXPECT_TRUE(SampleTimes(500ms).empty());
  EXPECT_EQ(aop.barometer().conversions(), stopped);
}

TEST_F(ForcedByDriverScenario, ThreeFailedTriggersInARowStopTheHub) {
  ASSERT_EQ(SetInterval(40'000), spu::kOk);
  (void)aop.hub().AwaitReport("pressure", kPressureType);
  // The next trigger is due some 26 ms after a result: it and the two retries are refused (the
  // chip is alone on its bus by now).
  aop.buses().i2c(baro::kScm).RefuseNext(3);
  const auto before = board.now();
  EXPECT_THAT(aop.host().crash_log().AwaitCrash(1s).message(),
              testing::HasSubstr("J5-Bosch control channel write failures"));
  EXPECT_GE(board.now() - before, 80ms) << "a retry an interval after each failure";
}

}  // namespace
}  // namespace rig
