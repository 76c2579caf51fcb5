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

TEST_F(AccelGyroScenario, KeyTwoEightteenAsksForAnAccelIntervalUnderItsOwnClient) {
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 218, Bytes(uint32_t{20'000})).status, spu::kOk);
  // The client list (command 57), one entry at a time: its name, then its interval.
  bool found = false;
  for (uint32_t index = 0; !found; ++index) {
    const AopHost::Reply entry = hub().Call("accel", kAccel, 57, Bytes(index));
    if (entry.status != spu::kOk) break;
    ASSERT_GE(entry.payload.size(), 16u);
    const std::string name(reinterpret_cast<const char*>(entry.payload.data()));
    if (name != "0x10000000") continue;
    found = true;
    EXPECT_EQ(U32(entry.payload, 12), 20'000u);
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(hub().SetProperty("accel", kAccel, 218, Bytes(uint16_t{1})).status, spu::kBadArgument);
}

TEST_F(AccelGyroScenario, EveryAccelRangeReadsTheSameForce) {
  aop.world().Restart(board.now());
  aop.world().Rest(10s);
  Start("accel", kAccel);
  for (const uint32_t range : {4u, 16u, 8u}) {
    ASSERT_EQ(hub().SetProperty("accel", kAccel, 6, Bytes(range)).status, spu::kOk);
    EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 6).payload), range);
    board.RunFor(100ms);
    (void)hub().TakeReports("accel");
    const Time from = board.now();
    board.RunFor(1s);
    const Stream accel = Collect(hub(), "accel", kAccelType);
    const auto force = aop.world().MeanForce(from, from + 1s, 1ms);
    ASSERT_GE(accel.times.size(), 90u);
    for (size_t axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(Mean(accel)[axis], force[axis], 0.002) << range << " g, axis " << axis;
  }
}

TEST_F(AccelGyroScenario, TrimsOutsideTheirWindowAreRefused) {
  // {kind 2, u, w}: u × w must lie in 800,100 to 1,200,000; key 25 reads u × w / 100.
  const auto trims = [&](uint32_t u, uint32_t w) {
    const uint32_t record[] = {2, u, w};
    return hub().SetProperty("accel", kAccel, 25, Bytes(record)).status;
  };
  EXPECT_EQ(trims(13000, 100), spu::kBadArgument);  // 1,300,000
  EXPECT_EQ(trims(8000, 100), spu::kBadArgument);   // 800,000
  ASSERT_EQ(trims(11000, 100), spu::kOk);
  EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 25).payload), 11000u);
  // A kind not higher than the stored one is ignored.
  ASSERT_EQ(trims(9000, 100), spu::kOk);
  EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 25).payload), 11000u);
}

TEST_F(AbsentImuScenario, AccelAndGyroAreNotListed) {
  aop.Boot();
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  for (const std::string_view endpoint : {"accel", "gyro"}) {
    EXPECT_TRUE(aop.hub().TakeReports(endpoint).empty()) << endpoint << " announced itself";
  }
}

}  // namespace
}  // namespace rig
