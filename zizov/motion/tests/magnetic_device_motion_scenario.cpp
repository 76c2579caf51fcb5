// The magnetometer-aided device-motion services as the host sees them: "devmotion" and
// "devmotion10" send the 92-byte sample once the field has reached the provider, with the tilt of
// the world's truth and the field that the handset's magnetometer reads.
#include <array>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

constexpr uint32_t kDeviceMotion = 0x1000001A, kDeviceMotion10 = 0x1000001B;
constexpr double kPi = 3.14159265358979323846;
constexpr uint16_t kFilterValid = 1 << 8, kCalibrated = 1 << 10, kCourseMode = 1 << 11,
                   kHeadingValid = 1 << 13;
const MotionWorld::Vector kHardIron = {20, -15, 30};  ///< µT.

struct Sample {
  uint8_t level;
  uint16_t status;
  std::array<double, 3> bias;
  std::array<double, 4> attitude;  ///< x, y, z, w.
  std::array<double, 3> user;
  double heading, accuracy;
  std::array<double, 3> field;
};

std::optional<Sample> Decode(std::span<const std::byte> p) {
  if (p.size() != 92 || p[0] != std::byte{2}) return std::nullopt;
  auto f = [&](size_t offset) { return double(base::Load<float>(p, offset).value()); };
  return Sample{.level = uint8_t(p[1]),
                .status = base::Load<uint16_t>(p, 2).value(),
                .bias = {f(16), f(20), f(24)},
                .attitude = {f(28), f(32), f(36), f(40)},
                .user = {f(56), f(60), f(64)},
                .heading = f(68),
                .accuracy = f(72),
                .field = {f(76), f(80), f(84)}};
}

/// The world's up in body coordinates, for a body-to-world rotation.
MotionWorld::Vector UpInBody(double x, double y, double z, double w) {
  return {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)};
}

double Angle(const MotionWorld::Vector& a, const MotionWorld::Vector& b) {
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double na = std::hypot(a[0], a[1], a[2]), nb = std::hypot(b[0], b[1], b[2]);
  return std::acos(std::clamp(dot / (na * nb), -1.0, 1.0)) * 180 / kPi;
}

class MagneticDeviceMotionScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    aop.magnetometer().set_hard_iron(kHardIron);
    aop.world().Restart(board.now());
    aop.world().Rest(3s).Turn({0.3, 0.2, 1}, 90, 45).Rest(2s);
  }
  std::map<uint64_t, Sample> Samples(std::string_view endpoint) {
    std::map<uint64_t, Sample> samples;
    for (const AopHost::Report& report : hub().TakeReports(endpoint)) {
      if (report.type != 196) continue;
      const std::optional<Sample> sample = Decode(report.payload);
      EXPECT_TRUE(sample.has_value()) << "a report of " << report.payload.size() << " bytes";
      if (sample) samples.emplace(report.timestamp, *sample);
    }
    return samples;
  }
  MotionWorld::Truth TruthAt(uint64_t timestamp) {
    return aop.world().At(Time(std::chrono::microseconds(timestamp)));
  }
};

TEST_F(MagneticDeviceMotionScenario, SamplesCarryTheTiltAndTheFieldAsRead) {
  ASSERT_EQ(hub().SetProperty("devmotion", kDeviceMotion, 0, Bytes(uint32_t{10'000})).status,
            spu::kOk);
  board.RunFor(6500ms);
  const std::map<uint64_t, Sample> samples = Samples("devmotion");
  ASSERT_GT(samples.size(), 500u);
  // Every other 200 Hz sample.
  EXPECT_NEAR(double(std::prev(samples.end())->first - std::prev(samples.end(), 2)->first), 10'000,
              100);
  size_t valid = 0;
  for (const auto& [time, sample] : samples) {
    // Without a calibration there is no heading, no bias and no course mode.
    EXPECT_EQ(sample.level, 0);
    EXPECT_EQ(sample.status & (kCalibrated | kCourseMode | kHeadingValid), 0) << time;
    EXPECT_EQ(sample.bias, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(sample.accuracy, 180.0);
    if ((sample.status & kFilterValid) == 0) continue;
    ++valid;
    const MotionWorld::Truth truth = TruthAt(time);
    const auto& q = sample.attitude;
    const auto& t = truth.attitude;
    EXPECT_LT(Angle(UpInBody(q[0], q[1], q[2], q[3]), UpInBody(t[1], t[2], t[3], t[0])), 1.0)
        << time;
  }
  EXPECT_GT(valid, samples.size() * 9 / 10);
  // At rest, the low-passed field is the earth's with the handset's own, as the chip reads it.
  const auto& [time, last] = *std::prev(samples.end());
  const MotionWorld::Truth truth = TruthAt(time);
  for (size_t axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(last.field[axis], truth.magnetic_field[axis] + kHardIron[axis], 0.5) << axis;
  }
}

TEST_F(MagneticDeviceMotionScenario, TheSecondMagneticServiceSendsTheSameKindOfSample) {
  ASSERT_EQ(hub().SetProperty("devmotion10", kDeviceMotion10, 0, Bytes(uint32_t{5'000})).status,
            spu::kOk);
  board.RunFor(1s);
  EXPECT_GT(Samples("devmotion10").size(), 150u);
  // Its descriptor names it.
  const AopHost::Reply descriptor =
      hub().Call("devmotion10", kDeviceMotion10, spu::opcode::kGetReportDescriptor);
  ASSERT_EQ(descriptor.payload.size(), 21u);
  EXPECT_EQ(descriptor.payload[4], std::byte{8});
}

}  // namespace
}  // namespace rig
