// The pressure sensor through the host's "pressure" endpoint: forced conversions every interval,
// both trim formats compensated to the pressure and temperature that the chip was given, the
// host's offset, raw output, a spurious interrupt, the parts that the probe refuses, and the
// loader's settings for the fastest rates and the pin variant.
#include "kernel/dev/wire/scm.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/barometer.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kPressure = 0x10000014;
constexpr uint16_t kPressureType = 196;
// 25 samples a second; the tests ask for at least 24, as one may fall outside the window.
constexpr uint32_t kInterval = 40'000;  // µs
/// 101.325 kPa in 16.16: 101.325 × 65536 = 6640435.2.
constexpr int32_t kStandardAtmosphere = 0x655333;
/// 2 Pa in 16.16 kPa.
constexpr double kTwoPascal = 2 * 65.536;

// One report decoded. Pressure is in 16.16 kPa and temperature in 16.16 °C, unless raw output is
// on: then both are the chip's plain counts.
struct Sample {
  uint64_t time;
  uint16_t sequence;
  int32_t pressure;
  int32_t temperature;
};

// Each test of this fixture runs once for each trim format.
class PressureScenario : public HubScenario, public testing::WithParamInterface<Barometer::Format> {
 protected:
  void SetUp() override {
    // Set before the base's set-up, so that the hub comes up with the format under test already in
    // the chip.
    aop.barometer().set_format(GetParam());
    HubScenario::SetUp();
    // The speaker amplifiers' set-up shares the barometer's bus for its first second.
    board.RunUntil(
        [this] { return aop.bottom_amp().configured() && aop.actuator_amp().configured(); }, 5s,
        "the speaker amplifiers' set-up");
  }
  AopHost::Reply Set(uint32_t property, const std::vector<std::byte>& value) {
    return hub().SetProperty("pressure", kPressure, property, value);
  }
  // Takes all that has queued up since the last take. The payload is packed: the sequence at byte
  // 0, pressure at 2 and temperature at 6, 2 + 4 + 4 = 10 bytes.
  std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    for (const AopHost::Report& report : hub().TakeReports("pressure")) {
      if (report.type != kPressureType) continue;
      EXPECT_EQ(report.payload.size(), 10u);
      samples.push_back({report.timestamp, *base::Load<uint16_t>(report.payload),
                         static_cast<int32_t>(U32(report.payload, 2)),
                         static_cast<int32_t>(U32(report.payload, 6))});
    }
    return samples;
  }
  // Drops what is queued before it runs, so the samples returned are those reported within `span`.
  std::vector<Sample> Run(Duration span) {
    (void)hub().TakeReports("pressure");
    board.RunFor(span);
    return Samples();
  }
};

TEST_P(PressureScenario, ConversionsComeEveryIntervalAndReadAsThePressureGiven) {
  aop.barometer().set_pressure(101325);
  aop.barometer().set_temperature(25);
  ASSERT_EQ(Set(0, Bytes(kInterval)).status, spu::kOk);
  // The timing mode. The images for normal mode and for the driver's own timer answer 0 and 1 to
  // the same property.
  EXPECT_EQ(U32(hub().GetProperty("pressure", kPressure, 87).payload), 3u);
  // A board without the loader's settings: the slower oversampling, an interrupt a sample.
  EXPECT_EQ(aop.barometer()[spu::barometer::reg::kMeasure] & 0xFC, 0x4C);
  // The pin variant's board, further down, has 0x01 here.
  EXPECT_EQ(aop.barometer()[spu::barometer::reg::kInterruptControl], 0x07);
  board.RunFor(200ms);
  const std::vector<Sample> samples = Run(1s);
  ASSERT_GE(samples.size(), 24u);
  for (size_t i = 1; i < samples.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(samples[i].time - samples[i - 1].time), kInterval, 100) << i;
    // The cast lets the sequence wrap: 65535 + 1 is computed as an int and has to come back to 0.
    EXPECT_EQ(samples[i].sequence, static_cast<uint16_t>(samples[i - 1].sequence + 1));
  }
  for (const Sample& sample : samples) {
    // 2 Pa are about 131 counts around 6640435, and 0.01 °C is about 655 counts around 1638400.
    EXPECT_NEAR(sample.pressure, kStandardAtmosphere, kTwoPascal);
    EXPECT_NEAR(sample.temperature, 25 * 65536, 0.01 * 65536);
  }

  // 90 kPa and -10 °C: 90 × 65536 = 5898240.
  aop.barometer().set_pressure(90000);
  aop.barometer().set_temperature(-10);
  // 100 ms hold at least two samples. The first may come from a conversion made before the change,
  // so the last is used.
  const Sample later = Run(100ms).back();
  EXPECT_NEAR(later.pressure, 5898240, kTwoPascal);
  EXPECT_NEAR(later.temperature, -10 * 65536, 0.01 * 65536);
}

TEST_P(PressureScenario, TheHostsOffsetIsTakenOff) {
  // The half pascal keeps the value away from a whole number: a small rounding error in the
  // compensation still truncates to 101325 Pa, so the comparisons below can be exact.
  aop.barometer().set_pressure(101325.5);
  ASSERT_EQ(Set(0, Bytes(kInterval)).status, spu::kOk);
  board.RunFor(200ms);
  const int32_t before = Run(100ms).back().pressure;
  // Kind 8, an offset of 100 Pa at byte 12 in 1/256 Pa.
  std::vector<std::byte> record(80);
  // The kind is the first byte.
  record[0] = std::byte{8};
  const int32_t offset = 100 * 256;
  std::memcpy(record.data() + 12, &offset, sizeof offset);
  ASSERT_EQ(Set(11, record).status, spu::kOk);
  const int32_t after = Run(100ms).back().pressure;
  // Whole pascal first, then 16.16 kPa: 101325 Pa and 101225 Pa.
  EXPECT_EQ(before, 6640435);  // 101325 × 65536 / 1000, truncated.
  EXPECT_EQ(after, 6633881);   // 101225 × 65536 / 1000, truncated.
  // Kinds 9 and 10 take the offset too, and then are passed on: nobody else takes them.
  const int32_t more = 200 * 256;
  record[0] = std::byte{9};
  std::memcpy(record.data() + 12, &more, sizeof more);
  EXPECT_EQ(Set(11, record).status, spu::kUnsupported);
  // The new offset replaces the old one: 101325 - 200 = 101125 Pa. Added to the earlier 100 Pa it
  // would give 101025.
  EXPECT_EQ(Run(100ms).back().pressure, 6627328);  // 101125 × 65536 / 1000.
  record[0] = std::byte{10};
  // An offset of zero brings back the first reading.
  std::memset(record.data() + 12, 0, sizeof more);
  EXPECT_EQ(Set(11, record).status, spu::kUnsupported);
  EXPECT_EQ(Run(100ms).back().pressure, 6640435);
  // Kind 8 in a record of two bytes, too short to reach the offset at byte 12. The next record is
  // too short as well, but its kind 0 is what decides the answer.
  EXPECT_EQ(Set(11, Bytes(uint16_t{8})).status, spu::kBadArgument);
  EXPECT_EQ(Set(11, std::vector<std::byte>(8, std::byte{0})).status, spu::kUnsupported);
}

TEST_P(PressureScenario, RawOutputIsTheChipsResult) {
  ASSERT_EQ(Set(0, Bytes(kInterval)).status, spu::kOk);
  ASSERT_EQ(Set(10, Bytes(uint32_t{1})).status, spu::kOk);
  board.RunFor(200ms);
  const Sample sample = Run(100ms).back();
  // The last result as it stands in the chip's registers.
  Barometer& chip = aop.barometer();
  // Reads the chip model's registers directly, past the driver and the bus.
  const auto byte = [&](uint32_t offset) {
    return uint32_t{chip[spu::barometer::reg::kResult + offset]};
  };
  const bool a = GetParam() == Barometer::Format::kA;
  // The highest byte comes last. In format A the value has 20 bits, its low four in the upper half
  // of byte 0: 0x30, 0x12, 0x65 give 0x65123. Format B uses all 24 bits, and the same bytes give
  // 0x651230.
  const uint32_t pressure =
      a ? byte(2) << 12 | byte(1) << 4 | byte(0) >> 4 : byte(2) << 16 | byte(1) << 8 | byte(0);
  const uint32_t temperature =
      a ? byte(5) << 12 | byte(4) << 4 | byte(3) >> 4 : byte(5) << 16 | byte(4) << 8 | byte(3);
  EXPECT_EQ(static_cast<uint32_t>(sample.pressure), pressure);
  EXPECT_EQ(static_cast<uint32_t>(sample.temperature), temperature);
  // Ties the raw counts to a real pressure: the chip model's own compensation has to bring them
  // back to 101325 Pa.
  EXPECT_NEAR(chip.Compensate(pressure, temperature).first, 101325, 1);
}

TEST_P(PressureScenario, AResultOfZerosIsSpuriousAndReportsNothing) {
  ASSERT_EQ(Set(0, Bytes(kInterval)).status, spu::kOk);
  board.RunFor(200ms);
  aop.barometer().ZeroNextResult();
  board.RunFor(400ms);
  // Not Run, which would drop the samples from before the zeroed result; the gap has to lie
  // between two samples to be counted.
  const std::vector<Sample> samples = Samples();
  ASSERT_GE(samples.size(), 8u);
  unsigned gaps = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    // The dropped result takes no sequence number, so only the times show it.
    EXPECT_EQ(samples[i].sequence, static_cast<uint16_t>(samples[i - 1].sequence + 1));
    // The limit is 60 ms: a normal step of 40 ms stays below it, and one missing sample makes 80
    // ms.
    if (samples[i].time - samples[i - 1].time > kInterval * 3 / 2) ++gaps;
  }
  EXPECT_EQ(gaps, 1u);
}

INSTANTIATE_TEST_SUITE_P(BothTrimFormats, PressureScenario,
                         testing::Values(Barometer::Format::kA, Barometer::Format::kB),
                         [](const auto& info) {
                           // The names become part of the test names, where only letters, digits
                           // and underscores may stand.
                           return info.param == Barometer::Format::kA ? "FormatA" : "FormatB";
                         });

/// The parts that the probe or the start refuses leave no "pressure" service.
struct Refused {
  const char* name;
  uint8_t chip_id, revision, format, format_b;
  uint32_t pin_variant = 0;  ///< The loader's setting that names the variant.
};

class RefusedPressureScenario : public HubScenario, public testing::WithParamInterface<Refused> {
 protected:
  // Identity, format registers and the loader's setting all have to be in place before the base's
  // set-up, as the part is refused while the hub starts.
  void SetUp() override {
    const Refused& part = GetParam();
    aop.barometer().set_identity(part.chip_id, part.revision);
    aop.barometer()[spu::barometer::reg::kFormat] = part.format;
    aop.barometer()[spu::barometer::reg::kFormatB] = part.format_b;
    aop.coprocessor().loader().Patch("k2PI", part.pin_variant);
    HubScenario::SetUp();
  }
};

TEST_P(RefusedPressureScenario, LeavesNoPressureService) {
  // An announcement would mean that the service exists. An empty queue passes too.
  for (const AopHost::Report& report : hub().TakeReports("pressure"))
    EXPECT_NE(report.type, spu::report_type::kAnnouncement);
}

INSTANTIATE_TEST_SUITE_P(Parts, RefusedPressureScenario,
                         testing::Values(Refused{"OtherRevision", 0xE4, 0x29, 0xC3, 0},
                                         Refused{"OtherChip", 0xE5, 0x28, 0xC3, 0},
                                         Refused{"UnknownTrimFormat", 0xE4, 0x28, 0xC2, 2},
                                         // Format A, but neither variant bit of 0xA3.
                                         Refused{"PinVariantWithoutItsBits", 0xE4, 0x28, 0x03, 0,
                                                 1}),
                         [](const auto& info) { return std::string(info.param.name); });

/// A board whose loader fills the barometer's settings before the boot.
class PressureSettingsScenario : public HubScenario {
 protected:
  // Zero in each field stands for a board without that setting. Designated initializers have to
  // keep this order of fields.
  struct Settings {
    uint32_t fast = 0, pin_variant = 0, one_capture = 0;
  };
  explicit PressureSettingsScenario(Settings settings) : settings_(settings) {}

  void SetUp() override {
    // Patched before the base's set-up, so the firmware finds the values when it boots.
    aop.coprocessor().loader().Patch("bFST", settings_.fast);
    aop.coprocessor().loader().Patch("k2PI", settings_.pin_variant);
    aop.coprocessor().loader().Patch("kIOD", settings_.one_capture);
    HubScenario::SetUp();
    board.RunUntil(
        [this] { return aop.bottom_amp().configured() && aop.actuator_amp().configured(); }, 5s,
        "the speaker amplifiers' set-up");
  }
  /// The report times of the samples that come in `span`; each reads as the chip's pressure.
  std::vector<uint64_t> SampleTimes(Duration span) {
    (void)hub().TakeReports("pressure");
    board.RunFor(span);
    std::vector<uint64_t> times;
    for (const AopHost::Report& report : hub().TakeReports("pressure")) {
      if (report.type != kPressureType) continue;
      // The tests on this fixture set no pressure, so this is the chip model's default.
      EXPECT_NEAR(static_cast<int32_t>(U32(report.payload, 2)), kStandardAtmosphere, kTwoPascal);
      times.push_back(report.timestamp);
    }
    return times;
  }
  static void ExpectSpacing(const std::vector<uint64_t>& times, double spacing_us) {
    // With fewer than two times nothing is compared, so the callers check the count as well.
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), spacing_us, 100) << i;
  }

 private:
  Settings settings_;
};

class FastBoardScenario : public PressureSettingsScenario {
 protected:
  FastBoardScenario() : PressureSettingsScenario({.fast = 1}) {}
};

TEST_F(FastBoardScenario, TheFastestRatesComeFromThePeriodOfTheTriggerProgram) {
  namespace scm = kernel::wire::scm;
  // The lighter oversampling: 1 + 2 + 2 + 0.5 ms a conversion.
  EXPECT_EQ(aop.barometer()[spu::barometer::reg::kMeasure] & 0xFC, 0x24);
  // At 5.5 ms a conversion fits into the shorter interval of 8.333 ms too.
  struct Rate {
    uint32_t interval;         // µs
    uint32_t period_less_one;  // Module clocks at 24 MHz: 24 × interval - 1.
  };
  // 24 × 10000 - 1 = 239999 and 24 × 8333 - 1 = 199991. The second rate is set while the first is
  // running, so it also tests a change of rate.
  for (const Rate rate : {Rate{10'000, 239'999}, Rate{8'333, 199'991}}) {
    ASSERT_EQ(hub().SetProperty("pressure", kPressure, 0, Bytes(rate.interval)).status, spu::kOk);
    // Lets the samples of the previous rate pass before the spacing is measured.
    board.RunFor(100ms);
    const std::vector<uint64_t> times = SampleTimes(500ms);
    // 50 samples at 10 ms and 60 at 8.333 ms, give or take one at the window's edges.
    EXPECT_NEAR(static_cast<double>(times.size()), 500'000.0 / rate.interval, 1) << rate.interval;
    ExpectSpacing(times, rate.interval);
    // Read from the module's own register, so the rate is shown to come from the hardware's period
    // and not just from the spacing of the reports.
    const auto period = static_cast<uint32_t>(
        aop.buses()
            .scm(spu::barometer::kScm)
            .Read(scm::ChannelBlock(spu::barometer::kTriggerChannel) + scm::channel::kPeriod, 4));
    EXPECT_TRUE(scm::channel::kPeriodEnable.in(period));
    EXPECT_EQ(scm::channel::kPeriodLessOne.in(period), rate.period_less_one) << rate.interval;
  }
}

class PinVariantBoardScenario : public PressureSettingsScenario {
 protected:
  PinVariantBoardScenario() : PressureSettingsScenario({.pin_variant = 1, .one_capture = 1}) {}
};

TEST_F(PinVariantBoardScenario, TheVariantsInterruptSettingStillGivesEverySample) {
  // A board without the loader's settings has 0x07 here; the samples must come at the same rate
  // all the same.
  EXPECT_EQ(aop.barometer()[spu::barometer::reg::kInterruptControl], 0x01);
  ASSERT_EQ(hub().SetProperty("pressure", kPressure, 0, Bytes(kInterval)).status, spu::kOk);
  board.RunFor(200ms);
  const std::vector<uint64_t> times = SampleTimes(1s);
  EXPECT_GE(times.size(), 24u);
  ExpectSpacing(times, kInterval);
}

}  // namespace
}  // namespace rig
