// The focus image's service doubles answer what a scenario gave them, and nothing without it.
#include "q6isp/tests/support/focus_services_double.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace {

using namespace focus_services;

TEST(FocusServiceDoubles, MotionHasNoSampleUntilOneIsInjected) {
  CMotionService service("MotionService", nullptr);
  motion::Clear();
  float gravity[3] = {7, 7, 7};
  _sQuaternion attitude{2, 2, 2, 2};
  EXPECT_NE(service.GetGravityByTs(0, gravity, true), 0);
  EXPECT_NE(service.GetQuaternionByTs(0, attitude, true), 0);
  EXPECT_EQ(gravity[0], 7.0f);
  EXPECT_EQ(attitude.w, 2.0);

  const double half = std::numbers::pi / 4;  // Half of a quarter turn about z.
  ASSERT_TRUE(motion::Inject(1000, std::array{0.0f, 0.0f, -9.8f}.data(), {1, 0, 0, 0}));
  ASSERT_TRUE(motion::Inject(2000, std::array{0.0f, 1.0f, -8.8f}.data(),
                             {std::cos(half), 0, 0, std::sin(half)}));
  EXPECT_FALSE(motion::Inject(2000, gravity, attitude)) << "not newer";

  EXPECT_EQ(service.GetGravityByTs(1250, gravity, false), 0);
  EXPECT_EQ(gravity[1], 0.25f);
  EXPECT_FLOAT_EQ(gravity[2], -9.55f);
  EXPECT_EQ(service.GetQuaternionByTs(1500, attitude, false), 0);
  EXPECT_NEAR(attitude.w, std::cos(half / 2), 1e-12);
  EXPECT_NEAR(attitude.z, std::sin(half / 2), 1e-12);

  EXPECT_EQ(service.GetGravityByTs(0, gravity, false), 0);
  EXPECT_EQ(gravity[1], 1.0f);
  EXPECT_NE(service.GetGravityByTs(999, gravity, true), 0) << "before the first sample";
  EXPECT_NE(service.GetGravityByTs(2001, gravity, false), 0) << "after the last, not allowed";
  EXPECT_EQ(service.GetGravityByTs(2001, gravity, true), 0);
  motion::Clear();
}

TEST(FocusServiceDoubles, LensHistoryBracketsTimesAndForgetsOldEntries) {
  CLensService service("LensService", nullptr);
  for (uint64_t i = 0; i < 40; ++i) {
    ASSERT_TRUE(
        lens::AddZ(1, {.startPosition = static_cast<uint16_t>(i), .timestamp = 100 * (i + 1)}));
  }
  uint64_t lower = 0, upper = 0;
  bool latest = false;
  EXPECT_EQ(service.GetLenZIndexByTs(3550, lower, upper, latest, 1), 0);
  EXPECT_EQ(lower, 34u);
  EXPECT_EQ(upper, 35u);
  _sLenPositionZ record{};
  EXPECT_EQ(service.GetLenZByIndex(34, record, 1), 0);
  EXPECT_EQ(record.startPosition, 34);
  EXPECT_EQ(service.GetLenZByIndex(7, record, 1), -1) << "overwritten";
  EXPECT_EQ(service.GetLenZIndexByTs(500, lower, upper, latest, 1), -1) << "no longer held";
  EXPECT_EQ(service.GetLenZIndexByTs(100, lower, upper, latest, 0), -1) << "another channel";
  EXPECT_EQ(service.GetApsRunMode(1), 0u);
  lens::ApsRunModeSet(1, 6);
  EXPECT_EQ(service.GetApsRunMode(1), 6u);
}

TEST(FocusServiceDoubles, NoiseModelAndWindowAnswerWhatWasSet) {
  CNoiseModel noise("NoiseModel", nullptr);
  EXPECT_EQ(noise.SensorNoiseModelGet(3), nullptr);
  noise::ModelSet(3, {0, 1u << 16, 2u << 16, 3u << 16});
  ASSERT_NE(noise.SensorNoiseModelGet(3), nullptr);
  EXPECT_EQ(noise.SensorNoiseModelGet(3)->b, 3u << 16);

  CProcWindowService window("ProcWindowService", nullptr);
  q6isp::wire::sCIspRectNormalized normalized{};
  EXPECT_EQ(window.NormalizeRawRect(0, {1008, 756, 2016, 1512}, normalized, 0), 0);
  EXPECT_EQ(normalized.x, 250);
  EXPECT_EQ(normalized.height, 500);
  window::SizeSet(8, 640, 480);
  EXPECT_EQ(window.ProcWindowOutputSizeGet(0, static_cast<eProcWindowSize>(8), 0)->width, 640u);
}

}  // namespace
