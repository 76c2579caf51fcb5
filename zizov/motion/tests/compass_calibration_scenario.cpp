// Compass calibration as the host sees it: a handset with a field of its own tumbles, report 24
// gives back that field as the hard-iron offsets, and "devmotion" then points north by the
// world's truth. The host's seed and reset take effect through the same report.
#include <cmath>
#include <initializer_list>
#include <optional>

#include <gtest/gtest.h>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

constexpr uint32_t kMotion = 0x10000017, kDeviceMotion = 0x1000001A;
constexpr uint16_t kCommand = 32;
constexpr double kPi = 3.14159265358979323846;
const MotionWorld::Vector kHardIron = {20, -15, 30};  ///< µT.
/// µT: the magnitude of the world's field, which the calibration scales to one.
const double kEarthMagnitude = std::hypot(MotionWorld::kEarthField[0], MotionWorld::kEarthField[1],
                                          MotionWorld::kEarthField[2]);

std::vector<std::byte> Command(std::initializer_list<uint8_t> bytes,
                               std::initializer_list<float> values = {}) {
  std::vector<std::byte> command;
  for (uint8_t b : bytes) command.push_back(std::byte{b});
  for (float value : values) {
    const auto raw = base::BytesOf(value);
    command.insert(command.end(), raw.begin(), raw.end());
  }
  return command;
}

struct CompassReport {
  uint64_t timestamp;  ///< µs.
  uint8_t level, valid;
  MotionWorld::Vector offset, scale;
  float quality;
  float radius_error;
};

std::vector<CompassReport> CompassReports(const std::vector<AopHost::Report>& reports) {
  std::vector<CompassReport> found;
  for (const AopHost::Report& report : reports) {
    const auto& p = report.payload;
    if (report.type != 196 || p.size() != 77 || p[0] != std::byte{24}) continue;
    auto f = [&](size_t offset) { return double(base::Load<float>(p, offset).value()); };
    found.push_back({.timestamp = report.timestamp,
                     .level = uint8_t(p[1]),
                     .valid = uint8_t(p[3]),
                     .offset = {f(5), f(9), f(13)},
                     .scale = {f(17), f(21), f(25)},
                     .quality = float(f(41)),
                     .radius_error = float(f(53))});
  }
  return found;
}

/// Degrees clockwise from north of the handset's x axis, by the world's truth: the hub's reference
/// frame has its x axis to the north, so its heading is the bearing of that axis.
double TrueHeading(const MotionWorld::Quaternion& q) {
  const auto [w, x, y, z] = q;
  const double east = 1 - 2 * (y * y + z * z), north = 2 * (x * y + w * z);
  const double degrees = std::atan2(east, north) * 180 / kPi;
  return degrees < 0 ? degrees + 360 : degrees;
}

double AngleBetween(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

class CompassCalibrationScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    aop.magnetometer().set_hard_iron(kHardIron);
    (void)hub().TakeReports("tza");
  }
  void Send(const std::vector<std::byte>& command) {
    ASSERT_EQ(hub().Call("tza", kMotion, kCommand, command).status, spu::kOk);
  }
  /// About a dozen axes, each for half a turn, for `seconds` in all.
  void Tumble(double seconds) {
    const MotionWorld::Vector axes[] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},
                                        {0, 1, 1},  {1, 0, 1},  {1, -1, 1}, {-1, 1, 1},
                                        {1, 1, -1}, {0, 1, -1}, {1, 0, -1}, {1, -1, 0}};
    MotionWorld& world = aop.world();
    world.Restart(board.now());
    world.Rest(1s);
    for (double t = 0; t < seconds; t += 3) world.Turn(axes[size_t(t / 3) % 12], 180, 60);
    world.Rest(6s);
  }
};

TEST_F(CompassCalibrationScenario, ATumbleFindsTheHardIronAndGivesTheHeading) {
  Send(Command({17, 0, 0, 0}, {48.0f}));
  ASSERT_EQ(hub().SetProperty("devmotion", kDeviceMotion, 0, Bytes(uint32_t{10'000})).status,
            spu::kOk);
  Tumble(60);
  board.RunFor(aop.world().end() - board.now());
  const std::vector<CompassReport> reports = CompassReports(hub().TakeReports("tza"));
  ASSERT_FALSE(reports.empty());
  const CompassReport& last = reports.back();
  EXPECT_EQ(last.valid, 1);
  EXPECT_NE(last.level, 0);
  for (size_t axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(last.offset[axis], kHardIron[axis], 1.0) << axis;
    // Scales that bring the earth's field to a radius of one.
    EXPECT_NEAR(1 / last.scale[axis], kEarthMagnitude, 1.0) << axis;
  }
  EXPECT_GT(last.quality, 0.9f);
  EXPECT_LT(last.radius_error, 0.2f);
  // The heading at rest after the tumble.
  size_t checked = 0;
  for (const AopHost::Report& report : hub().TakeReports("devmotion")) {
    const auto& p = report.payload;
    if (report.type != 196 || p.size() != 92 || p[0] != std::byte{2}) continue;
    const Time time{std::chrono::microseconds(report.timestamp)};
    if (time < aop.world().end() - 3s) continue;
    const double heading = base::Load<float>(p, 68).value();
    EXPECT_LT(AngleBetween(heading, TrueHeading(aop.world().At(time).attitude)), 3.0) << heading;
    ++checked;
  }
  EXPECT_GT(checked, 100u);
}

TEST_F(CompassCalibrationScenario, ASeedIsPublishedAndAResetReturnsToNone) {
  Send(Command({37}, {0.02f, 0.021f, 0.019f, 5.0f, -6.0f, 7.0f, 0.5f}));
  board.RunFor(100ms);
  std::vector<CompassReport> reports = CompassReports(hub().TakeReports("tza"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].valid, 1);
  EXPECT_NEAR(reports[0].offset[0], 5.0, 1e-5);
  EXPECT_NEAR(reports[0].offset[1], -6.0, 1e-5);
  EXPECT_NEAR(reports[0].offset[2], 7.0, 1e-5);
  EXPECT_NEAR(reports[0].scale[1], 0.021, 1e-7);
  EXPECT_FLOAT_EQ(reports[0].quality, 0.5f);
  // A second seed finds the calibration no longer at its start: nothing changes.
  Send(Command({37}, {0.02f, 0.02f, 0.02f, 1.0f, 1.0f, 1.0f, 0.9f}));
  board.RunFor(100ms);
  EXPECT_TRUE(CompassReports(hub().TakeReports("tza")).empty());
  Send(Command({20}));
  board.RunFor(100ms);
  reports = CompassReports(hub().TakeReports("tza"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].level, 0);
  EXPECT_EQ(reports[0].valid, 0);
  EXPECT_EQ(reports[0].offset, (MotionWorld::Vector{0, 0, 0}));
}

TEST_F(CompassCalibrationScenario, TheHostsFieldMagnitudeJudgesTheFollowingFits) {
  // The world's field is 47.4 µT: against 45 its radius is off by 5 %, against the default 48 by
  // only 1 %.
  Send(Command({17, 0, 0, 0}, {45.0f}));
  Tumble(90);
  board.RunFor(aop.world().end() - board.now());
  const std::vector<CompassReport> reports = CompassReports(hub().TakeReports("tza"));
  ASSERT_FALSE(reports.empty());
  const CompassReport& last = reports.back();
  EXPECT_EQ(last.level, 5);
  EXPECT_NEAR(last.radius_error, std::fabs(kEarthMagnitude - 45.0) / 45.0, 0.01);
  EXPECT_GT(last.quality, 0.9f);
}

TEST_F(CompassCalibrationScenario, AResetDropsASeedAndTheNextSamplesStartAgain) {
  Send(Command({37}, {0.02f, 0.02f, 0.02f, 5.0f, -6.0f, 7.0f, 0.5f}));
  board.RunFor(100ms);
  Send(Command({20}));
  const Time reset = board.now();
  Tumble(90);
  board.RunFor(aop.world().end() - board.now());
  const std::vector<CompassReport> reports = CompassReports(hub().TakeReports("tza"));
  // The seed, the default record of the reset, then a fitted calibration: provisional first, and
  // none within the five seconds after the reset.
  ASSERT_GE(reports.size(), 4u);
  EXPECT_EQ(reports[0].valid, 1);
  EXPECT_EQ(reports[1].level, 0);
  EXPECT_EQ(reports[2].level, 4);
  EXPECT_GE(Time{std::chrono::microseconds(reports[2].timestamp)}, reset + 5s);
  const CompassReport& last = reports.back();
  EXPECT_EQ(last.level, 5);
  for (size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(last.offset[axis], kHardIron[axis], 1.0);
}

}  // namespace
}  // namespace rig
