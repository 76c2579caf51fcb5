// The accelerometer and gyroscope as the host sees them: samples that the chip model takes of the
// rigid-body world come through the SPI module, the driver and the services, and their means
// match the world's truth.
#include <array>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kAccel = 0x10000002, kGyro = 0x10000003;
constexpr uint16_t kAccelType = 194, kGyroType = 193;
constexpr uint32_t kInterval = 10'000;  // µs

struct Stream {
  std::vector<uint64_t> times;
  std::vector<std::array<double, 3>> values;  ///< In g or degrees per second.
};

Stream Collect(AopHost& hub, std::string_view endpoint, uint16_t type) {
  Stream stream;
  for (const AopHost::Report& report : hub.TakeReports(endpoint)) {
    if (report.type != type) continue;
    std::array<double, 3> value;
    for (size_t axis = 0; axis < 3; ++axis) {
      value[axis] = static_cast<int32_t>(U32(report.payload, 6 + 4 * axis)) / 65536.0;
    }
    stream.times.push_back(report.timestamp);
    stream.values.push_back(value);
  }
  return stream;
}

std::array<double, 3> Mean(const Stream& stream) {
  std::array<double, 3> sum{};
  for (const auto& value : stream.values) {
    for (size_t axis = 0; axis < 3; ++axis) sum[axis] += value[axis];
  }
  for (double& axis : sum) axis /= static_cast<double>(stream.values.size());
  return sum;
}

class AccelGyroScenario : public HubScenario {
 protected:
  void Start(std::string_view endpoint, uint32_t key) {
    ASSERT_EQ(hub().SetProperty(endpoint, key, 0, Bytes(kInterval)).status, spu::kOk);
  }
};

TEST_F(AccelGyroScenario, SamplesComeEveryTenMillisecondsAndAverageToTheTruth) {
  aop.world().Restart(board.now());
  aop.world().Rest(3s).Turn({0, 0, 1}, 90, 45).Rest(1s);
  Start("accel", kAccel);
  Start("gyro", kGyro);
  hub().TakeReports("accel");
  hub().TakeReports("gyro");

  // A second at rest, then a second of the turn at a steady rate.
  board.RunFor(500ms);
  (void)hub().TakeReports("accel");
  (void)hub().TakeReports("gyro");
  const Time rest_from = board.now();
  board.RunFor(1s);
  const Stream accel = Collect(hub(), "accel", kAccelType);
  const Stream gyro_rest = Collect(hub(), "gyro", kGyroType);
  board.RunFor(1500ms + 250ms);
  (void)hub().TakeReports("gyro");
  const Time turn_from = board.now();
  board.RunFor(1s);
  const Stream gyro_turn = Collect(hub(), "gyro", kGyroType);

  for (const Stream* stream : {&accel, &gyro_rest, &gyro_turn}) {
    ASSERT_GE(stream->times.size(), 90u);
    for (size_t i = 1; i < stream->times.size(); ++i) {
      const uint64_t spacing = stream->times[i] - stream->times[i - 1];
      EXPECT_NEAR(static_cast<double>(spacing), kInterval, 1250) << i;
    }
  }
  const auto force = aop.world().MeanForce(rest_from, rest_from + 1s, 1ms);
  const auto still = aop.world().MeanRate(rest_from, rest_from + 1s, 1ms);
  const auto turning = aop.world().MeanRate(turn_from, turn_from + 1s, 1ms);
  for (size_t axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(Mean(accel)[axis], force[axis], 0.002) << axis;
    EXPECT_NEAR(Mean(gyro_rest)[axis], still[axis], 0.05) << axis;
    EXPECT_NEAR(Mean(gyro_turn)[axis], turning[axis], 0.05) << axis;
  }
}

// The motion library is a client of its own from boot, so the IMU goes on running for it; only the
// host's stream ends.
TEST_F(AccelGyroScenario, TheHostsStreamStopsWithItsClientWhileTheMotionLibraryKeepsTheImu) {
  Start("accel", kAccel);
  board.RunFor(200ms);
  ASSERT_TRUE(aop.imu().Interval().has_value());
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 0, Bytes(uint32_t{0})).status, spu::kOk);
  EXPECT_TRUE(aop.imu().Interval().has_value());
  (void)hub().TakeReports("accel");
  board.RunFor(200ms);
  EXPECT_TRUE(Collect(hub(), "accel", kAccelType).times.empty());
}

class AbsentImuScenario : public Scenario {
 protected:
  AopBoard aop{board, {.imu = false}};
};

TEST_F(AbsentImuScenario, AccelAndGyroAreNotListed) {
  aop.Boot();
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  for (const std::string_view endpoint : {"accel", "gyro"}) {
    EXPECT_TRUE(aop.hub().TakeReports(endpoint).empty()) << endpoint << " announced itself";
  }
}

}  // namespace
}  // namespace rig
