// The ambient-light service through the host's endpoint 17, with the light sensor model: the
// host's calibration, the interval, the gain control across light steps, and saturation.
#include <cmath>

#include "zizov/aopfw/tests/hub_fixture.h"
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

}  // namespace
}  // namespace rig
