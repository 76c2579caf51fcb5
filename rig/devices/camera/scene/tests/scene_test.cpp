// The scene's truths against the values worked out by hand from the chroma mapping, the default
// x-to-CCT table and the exposure engine's default calibration.
#include "rig/devices/camera/scene/scene.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace rig::camera::scene {
namespace {

constexpr Ratios kWarm{0.57657, 0.45325};
constexpr Ratios kCool{0.44040, 0.63398};
constexpr double kClockS = 42'000'000;

struct LightCase {
  const char* name;
  Ratios ratios;
  WhitePoint point;
  Gains gains;
  double kelvin;
};

class Lights : public testing::TestWithParam<LightCase> {};

TEST_P(Lights, GiveTheirWhitePointGainsAndTemperature) {
  const LightCase& c = GetParam();
  const WhitePoint point = Scene::LightWhitePoint(c.ratios);
  EXPECT_NEAR(point.x, c.point.x, 0.02);
  EXPECT_NEAR(point.y, c.point.y, 0.02);
  const Gains gains = Scene::TruthGains(c.ratios);
  EXPECT_EQ(gains.r, c.gains.r);
  EXPECT_EQ(gains.g, c.gains.g);
  EXPECT_EQ(gains.b, c.gains.b);
  if (c.kelvin != 0) EXPECT_NEAR(Scene::Cct(point.x), c.kelvin, 1.0);
  // The engine's closed form inverts the mapping to within its rotation's rounding.
  const Rgb back = Scene::GainsOf(point);
  EXPECT_NEAR(back.r, 4096 / c.ratios.red, 1.0);
  EXPECT_NEAR(back.b, 4096 / c.ratios.blue, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Scene, Lights,
    testing::Values(
        LightCase{"warm", kWarm, {16.5, 18.5}, {7104, 4096, 9037}, 3754.5},
        LightCase{"cool", kCool, {11.5, 18.5}, {9301, 4096, 6461}, 5944.0},
        // Channel 1's module under the cool light, as the default matching model
        // predicts it; its temperature is by channel 1's own table.
        LightCase{"slave", {4096.0 / 8461, 4096.0 / 6287}, {11.92, 21.88}, {8461, 4096, 6287}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scene, ManualTemperatureMapsOntoTheTableAndItsGains) {
  const WhitePoint point = Scene::WhitePointOfCct(3300);
  EXPECT_NEAR(point.x, 18.28397, 1e-5);
  EXPECT_NEAR(point.y, 18.76621, 1e-5);
  const Rgb gains = Scene::GainsOf(point);
  EXPECT_EQ(std::lround(gains.r), 6382);
  EXPECT_EQ(std::lround(gains.b), 10088);
  // Beyond the table's ends the end entries hold.
  EXPECT_DOUBLE_EQ(Scene::WhitePointOfCct(2000).x, 5809.0 / 256);
  EXPECT_DOUBLE_EQ(Scene::WhitePointOfCct(9000).y, 4797.0 / 256);
  EXPECT_EQ(Scene::Cct(30), 2500);
  EXPECT_EQ(Scene::Cct(2), 6500);
}

TEST(Scene, SlaveTemperatureIsByTheSlaveConfigurationsTable) {
  // Channel 1's module under D: x = 11.92 between the table's 5,724 K and 6,500 K entries.
  const WhitePoint point = Scene::LightWhitePoint({4096.0 / 8461, 4096.0 / 6287});
  EXPECT_NEAR(Scene::SlaveCct(point.x), 5827, 2);
  EXPECT_EQ(Scene::SlaveCct(3090.0 / 256), 5724);
  EXPECT_EQ(Scene::SlaveCct(40), 2500);
}

TEST(Scene, GreyPixelsFollowTheExposureAndClip) {
  Scene scene;
  const Rgb pixel = scene.Pixel(757'421);
  EXPECT_NEAR(pixel.g, 50.4947, 1e-4);
  EXPECT_DOUBLE_EQ(pixel.r, pixel.g);
  EXPECT_DOUBLE_EQ(scene.Pixel(15000 * 300.0).g, 255);
  scene.LightSet(kWarm);
  EXPECT_NEAR(scene.Pixel(1'500'000).r, 57.657, 1e-9);
  EXPECT_NEAR(scene.Pixel(1'500'000, Ratios{}).b, 100, 1e-9);
}

TEST(Scene, LuxIsTheDefaultCalibrationOfTheGreyBrightness) {
  Scene scene;
  // Scenario 1's scene and scenario 2's darker one.
  EXPECT_NEAR(Scene::Lux(kClockS, scene.Pixel(757'421).g, 757'421), 1691.6, 0.05);
  scene.DivisorSet(50'000);
  EXPECT_NEAR(Scene::Lux(kClockS, scene.Pixel(2'523'750).g, 2'523'750), 507.5, 0.05);
  EXPECT_EQ(Scene::Lux(kClockS, 10, 0), 0);
}

TEST(Scene, FlickerAveragesOverTheIntegration) {
  Scene scene;
  scene.FlickerSet({100, 0.2});
  const Readout readout{1120 / kClockS, 1250 * 1120 / kClockS};
  // A whole period of the light, 10 ms, averages out at any row.
  for (uint32_t row : {0u, 375u, 1087u}) {
    EXPECT_NEAR(scene.FlickerFactor(0.01, readout, 3, row), 1.0, 1e-12);
  }
  // Half a period from row 0 of frame 0, which ends at t = 0: the mean of sin over [-5 ms, 0].
  EXPECT_NEAR(scene.FlickerFactor(0.005, readout, 0, 0), 1 - 0.2 * 2 / 3.141592653589793, 1e-12);
  // Rows half a light period apart (187.5 lines) see opposite phases.
  const double early = scene.FlickerFactor(0.002, readout, 0, 100);
  const double later = scene.FlickerFactor(0.002, readout, 0, 100 + 375);
  EXPECT_NEAR(early, later, 1e-9);
  EXPECT_NEAR(early - 1, -(scene.FlickerFactor(0.002, readout, 0, 100 + 187) - 1), 0.01);
  scene.FlickerSet({});
  EXPECT_EQ(scene.FlickerFactor(0.002, readout, 0, 100), 1.0);
}

TEST(Scene, InfraredLevelIsTheExposureOverItsDivisor) {
  Scene scene;
  EXPECT_DOUBLE_EQ(scene.Infrared(7200), 36);
  scene.InfraredDivisorSet(2400);
  EXPECT_DOUBLE_EQ(scene.Infrared(20000), 20000.0 / 2400);
}

}  // namespace
}  // namespace rig::camera::scene
