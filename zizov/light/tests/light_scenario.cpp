// The ambient-light service through the host's endpoint 17, with the light sensor model: the
// host's calibration, the interval, the gain control across light steps, saturation, the identity
// record, and the start from a wake hint (sent when the folio cover reports its lid open).
#include <cmath>
#include <cstring>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/board.h"
#include "zizov/wire/light.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

namespace property = spu::light::property;
constexpr std::string_view kEndpoint = "als";
constexpr uint32_t kKey = 0x1000001F;  // The service's index: row 31.
constexpr uint32_t kInterval = 278'000;
constexpr uint16_t kReferenceMs = 250;
constexpr uint8_t kSlowGain = 8;

/// Lux from channel 1 alone: its response, the gain it is scaled to and the integration factor
/// (250 ms / 2,780 µs, 89 steps) undone.
spu::light::Calibration Calibration() {
  spu::light::Calibration c{};
  c.lux_factor = 16384;
  c.reference_ms = kReferenceMs;
  c.fast_ms = 100;
  c.wake_ms = 500;
  c.slow_gain = kSlowGain;
  c.medium_gain = 6;
  c.fast_gain = 4;
  c.channels = 5;
  const double steps = kReferenceMs * 1000 / 2780;
  c.lux[1] = static_cast<float>(1 / (LightSensor::kResponse[1] * 256 * steps));
  for (size_t i = 0; i < 5; ++i) {
    c.colour[i] = 1000.0f * static_cast<float>(i + 1);
    for (auto& step : c.channel[i].step) step = 2 * 16384;  // Each gain doubles.
  }
  return c;
}

class LightScenario : public HubScenario {
 protected:
  uint32_t Set(uint32_t key, const std::vector<std::byte>& value) {
    return hub().SetProperty(kEndpoint, kKey, key, value).status;
  }
  std::vector<spu::light::Event> Events(Duration span) {
    board.RunFor(span);
    std::vector<spu::light::Event> events;
    for (const AopHost::Report& r : hub().TakeReports(kEndpoint)) {
      if (r.payload.size() != sizeof(spu::light::Event)) continue;
      if (auto event = base::Load<spu::light::Event>(r.payload)) events.push_back(*event);
    }
    return events;
  }
};

TEST_F(LightScenario, LuxFollowsTheLightOnceTheGainSettles) {
  ASSERT_EQ(Set(property::kCalibration, Bytes(Calibration())), spu::kOk);
  aop.light().set_lux(10);
  ASSERT_EQ(Set(property::kReportInterval, Bytes(kInterval)), spu::kOk);
  const auto dim = Events(3s);
  ASSERT_GE(dim.size(), 5u);
  EXPECT_NEAR(dim.back().lux.get(), 10, 0.1);
  EXPECT_EQ(dim.back().integration.get(), 100u * 2780);

  aop.light().set_lux(50'000);
  const auto settling = Events(6s);
  ASSERT_GE(settling.size(), 3u);
  const uint16_t settled = settling.back().gain.get();
  EXPECT_LT(settled, 256);
  unsigned checked = 0;
  for (const auto& e : Events(3s)) {
    EXPECT_EQ(e.gain.get(), settled) << "hunting";
    EXPECT_NEAR(e.lux.get(), 50'000, 500);
    ++checked;
  }
  EXPECT_GE(checked, 5u);
}

TEST_F(LightScenario, OverloadAtTheLowestGainReportsTheMaximum) {
  ASSERT_EQ(Set(property::kCalibration, Bytes(Calibration())), spu::kOk);
  aop.light().set_lux(2e6);
  ASSERT_EQ(Set(property::kReportInterval, Bytes(kInterval)), spu::kOk);
  const auto events = Events(8s);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().lux.get(), 150'000.0f);
  EXPECT_EQ(events.back().gain.get(), 1);
  EXPECT_EQ(events.back().channel[0].get(), 0xFFFFFFu);
}

TEST_F(LightScenario, CalibrationIsCheckedBeforeUse) {
  std::vector<std::byte> short_block = Bytes(Calibration());
  short_block.pop_back();
  EXPECT_EQ(Set(property::kCalibration, short_block), spu::kError);
  auto c = Calibration();
  c.slow_gain = 10;
  EXPECT_EQ(Set(property::kCalibration, Bytes(c)), spu::kError);
  c = Calibration();
  c.reference_ms = 0;
  EXPECT_EQ(Set(property::kCalibration, Bytes(c)), spu::kError);
  // Uncalibrated, the sensor integrates but sends nothing.
  aop.light().set_lux(100);
  ASSERT_EQ(Set(property::kReportInterval, Bytes(kInterval)), spu::kOk);
  EXPECT_TRUE(Events(2s).empty());
  EXPECT_GT(aop.light().integrations(), 3u);
  const AopHost::Reply mode = hub().GetProperty(kEndpoint, kKey, property::kHostMode);
  EXPECT_EQ(mode.payload.size(), 1u);
}

TEST_F(LightScenario, DarknessKeepsTheDefaultColour) {
  ASSERT_EQ(Set(property::kCalibration, Bytes(Calibration())), spu::kOk);
  aop.light().set_lux(0);
  ASSERT_EQ(Set(property::kReportInterval, Bytes(kInterval)), spu::kOk);
  const auto events = Events(2s);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().lux.get(), 0.0f);
  EXPECT_EQ(events.back().colour.get(), 6504.0f);
}

TEST_F(LightScenario, EveryEventCarriesTheZeroOffsets) {
  constexpr int16_t kOffsets[] = {5, -3, 0, 700, -2047};
  for (size_t i = 0; i < 5; ++i) aop.light().set_zero_offset(i, kOffsets[i]);
  ASSERT_EQ(Set(property::kCalibration, Bytes(Calibration())), spu::kOk);
  ASSERT_EQ(Set(property::kZeroOffsets, Bytes(uint8_t{1})), spu::kOk);
  aop.light().set_lux(10);
  ASSERT_EQ(Set(property::kReportInterval, Bytes(kInterval)), spu::kOk);
  const auto converted = Events(2s);
  aop.light().set_lux(2e6);
  const auto saturated = Events(8s);
  ASSERT_FALSE(converted.empty());
  ASSERT_FALSE(saturated.empty());
  ASSERT_EQ(saturated.back().lux.get(), 150'000.0f);
  for (const spu::light::Event& e : {converted.back(), saturated.back()}) {
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(e.zero_offset[i].get(), kOffsets[i]) << i;
  }
}

/// The folio cover on "aggregate2" sends a wake hint when it reports the lid open: with its hall
/// sensor followed directly (property 216), the lid's magnet comes and goes.
class LightWakeScenario : public LightScenario {
 protected:
  static constexpr uint32_t kCover = 2, kFollowHallSensor = 216;
  void OpenTheCover() {
    ASSERT_EQ(hub().SetProperty("aggregate2", kCover, kFollowHallSensor, Bytes(uint8_t{1})).status,
              spu::kOk);
    for (const bool magnet : {true, false}) {
      aop.peripherals().gpio(0).Drive(spu::board::kCoverHallPin, !magnet);
      board.RunFor(5ms);
    }
  }
  uint8_t HostMode() {
    const AopHost::Reply reply = hub().GetProperty(kEndpoint, kKey, property::kHostMode);
    EXPECT_EQ(reply.payload.size(), 1u);
    return reply.payload.empty() ? 0xFF : std::to_integer<uint8_t>(reply.payload[0]);
  }
};

TEST_F(LightWakeScenario, AWakeHintStartsTheIdleCalibratedSensor) {
  ASSERT_EQ(Set(property::kCalibration, Bytes(Calibration())), spu::kOk);
  aop.light().set_lux(100);
  EXPECT_TRUE(Events(1s).empty());
  OpenTheCover();
  // The calibration's 500 ms is not below its 100 ms fast threshold, so half of that is used:
  // 50 ms, fast mode, integration code 221 = 35 steps of 2,780 us.
  const auto events = Events(1s);
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events.back().integration.get(), 35u * 2780);
  EXPECT_EQ(HostMode(), 1);
  // The first event ends the wake-hint mode: the host's own interval is taken again, and 0 stops.
  ASSERT_EQ(Set(property::kReportInterval, Bytes(kInterval)), spu::kOk);
  EXPECT_EQ(Events(1s).back().integration.get(), 100u * 2780);
  ASSERT_EQ(Set(property::kReportInterval, Bytes(uint32_t{0})), spu::kOk);
  (void)Events(1s);
  EXPECT_TRUE(Events(1s).empty());
}

TEST_F(LightWakeScenario, AWakeHintLeavesARunningOrUncalibratedSensorAlone) {
  aop.light().set_lux(100);
  const unsigned before = aop.light().integrations();
  OpenTheCover();
  board.RunFor(1s);
  EXPECT_EQ(aop.light().integrations(), before);  // Uncalibrated: not enabled.
  EXPECT_EQ(HostMode(), 0);

  ASSERT_EQ(Set(property::kCalibration, Bytes(Calibration())), spu::kOk);
  ASSERT_EQ(Set(property::kReportInterval, Bytes(kInterval)), spu::kOk);
  (void)Events(1s);
  OpenTheCover();
  const auto events = Events(2s);
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events.back().integration.get(), 100u * 2780);
  EXPECT_EQ(HostMode(), 3);
}

TEST_F(LightScenario, IdentityNamesTheChipAndTheService) {
  const AopHost::Reply reply = hub().GetProperty(kEndpoint, kKey, 69);
  ASSERT_EQ(reply.status, spu::kOk);
  ASSERT_EQ(reply.payload.size(), 32u);
  std::vector<std::byte> expected(32);
  // The chip identifier as the chip holds it at its identity register, most significant first.
  for (size_t i = 0; i < 4; ++i)
    expected[i] = static_cast<std::byte>(LightSensor::kChipId >> (24 - 8 * i));
  std::memcpy(expected.data() + 4, "CT724", 5);
  std::memcpy(expected.data() + 24, "als", 3);
  EXPECT_EQ(reply.payload, expected);
}

}  // namespace
}  // namespace rig
