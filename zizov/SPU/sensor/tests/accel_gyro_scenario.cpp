// The accelerometer and gyroscope as the host sees them: samples that the chip model takes of the
// rigid-body world come through the SPI module, the driver and the services, and their means
// match the world's truth.
#include <algorithm>
#include <array>

#include <gmock/gmock.h>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

// The keys and the report types run in opposite order, so neither can be derived from the other.
constexpr uint32_t kAccel = 0x10000002, kGyro = 0x10000003;
constexpr uint16_t kAccelType = 194, kGyroType = 193;
constexpr uint32_t kInterval = 10'000;  // µs
/// A second test mode before the first has ended.
constexpr uint32_t kOtherTestMode = 0xE00002C5;

// The two vectors run in parallel: entry i of each comes from the same report.
struct Stream {
  std::vector<uint64_t> times;
  std::vector<std::array<double, 3>> values;  ///< In g or degrees per second.
};

// Empties the endpoint's queue: reports of other types are dropped, and a later call sees only
// what has arrived since.
Stream Collect(AopHost& hub, std::string_view endpoint, uint16_t type) {
  Stream stream;
  for (const AopHost::Report& report : hub.TakeReports(endpoint)) {
    if (report.type != type) continue;
    std::array<double, 3> value;
    for (size_t axis = 0; axis < 3; ++axis) {
      // The axes follow a 2-byte sequence and a 4-byte index, so x is at 6, y at 10 and z at 14.
      // The signed cast comes before the division: 0xFFFF8000 must read as −0.5, not as 65535.5.
      value[axis] = static_cast<int32_t>(U32(report.payload, 6 + 4 * axis)) / 65536.0;
    }
    stream.times.push_back(report.timestamp);
    stream.values.push_back(value);
  }
  return stream;
}

// An empty stream gives 0 / 0, a NaN, so callers assert the number of samples first.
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
  // Property 0 is the host's interval in µs. A failed ASSERT here leaves only this helper; the
  // calling test runs on.
  void Start(std::string_view endpoint, uint32_t key) {
    ASSERT_EQ(hub().SetProperty(endpoint, key, 0, Bytes(kInterval)).status, spu::kOk);
  }
};

TEST_F(AccelGyroScenario, SamplesComeEveryTenMillisecondsAndAverageToTheTruth) {
  // Restarting the world at the board's present time makes the motion below count from here and
  // not from boot.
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
  // The half second before this lets the streams settle, and its reports are thrown away so that
  // the means cover only the window that starts here.
  const Time rest_from = board.now();
  board.RunFor(1s);
  const Stream accel = Collect(hub(), "accel", kAccelType);
  const Stream gyro_rest = Collect(hub(), "gyro", kGyroType);
  // Brings the run to 0.5 + 1 + 1.75 = 3.25 s, a quarter of a second past the 3 s of rest, so the
  // start of the turn stays out of the window.
  board.RunFor(1500ms + 250ms);
  (void)hub().TakeReports("gyro");
  const Time turn_from = board.now();
  board.RunFor(1s);
  const Stream gyro_turn = Collect(hub(), "gyro", kGyroType);

  for (const Stream* stream : {&accel, &gyro_rest, &gyro_turn}) {
    // A second at 10 ms gives about 100 samples; 90 leaves room for the edges of the window. It
    // also keeps Mean from dividing by zero.
    ASSERT_GE(stream->times.size(), 90u);
    for (size_t i = 1; i < stream->times.size(); ++i) {
      const uint64_t spacing = stream->times[i] - stream->times[i - 1];
      // The tolerance is one period of the chip, 1250 µs, as a decimated sample can only fall on
      // one that the chip takes.
      EXPECT_NEAR(static_cast<double>(spacing), kInterval, 1250) << i;
    }
  }
  // The truth is averaged over the same second as the samples, in 1 ms steps, so the comparison
  // does not depend on how the motion varies within it.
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
  // Checked before the host leaves, or the same check afterwards would prove nothing.
  ASSERT_TRUE(aop.imu().Interval().has_value());
  // Interval 0 withdraws the host's request.
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 0, Bytes(uint32_t{0})).status, spu::kOk);
  EXPECT_TRUE(aop.imu().Interval().has_value());
  (void)hub().TakeReports("accel");
  // At the old 10 ms interval this would bring about 20 samples, so an empty stream means that it
  // has ended.
  board.RunFor(200ms);
  EXPECT_TRUE(Collect(hub(), "accel", kAccelType).times.empty());
}

/// The intervals of the host's client records in the sensor's client list (command 57).
std::vector<uint32_t> ClientIntervals(AopHost& hub, std::string_view endpoint, uint32_t key) {
  std::vector<uint32_t> intervals;
  for (uint32_t index = 0;; ++index) {
    const AopHost::Reply entry = hub.Call(endpoint, key, 57, Bytes(index));
    // The list has no count: the walk ends at the first index that is refused, or at an entry too
    // short to hold the bytes read below.
    if (entry.status != spu::kOk || entry.payload.size() < 31) break;
    // Byte 28 tells the host's records from the others, and the interval is at 12.
    if (entry.payload[28] == std::byte{1}) intervals.push_back(U32(entry.payload, 12));
  }
  return intervals;
}

TEST_F(AccelGyroScenario, TheCommonPropertiesOfASensor) {
  // Any non-zero output mode is raw.
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 13, Bytes(uint32_t{5})).status, spu::kOk);
  // The stored value is normalised: 5 is written and 1 is read back.
  EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 13).payload), 1u);
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 13, Bytes(uint32_t{0})).status, spu::kOk);
  EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 13).payload), 0u);
  // The chip's rates in Hz, slowest first.
  const AopHost::Reply rates = hub().GetProperty("accel", kAccel, 33);
  ASSERT_EQ(rates.status, spu::kOk);
  // Five 32-bit rates.
  ASSERT_EQ(rates.payload.size(), 20u);
  const uint32_t hertz[] = {50, 100, 200, 400, 800};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(U32(rates.payload, 4 * i), hertz[i]) << i;
}

TEST_F(AccelGyroScenario, TheHostReadsTheChipsRegisters) {
  // Packed, the request is exactly three bytes: the register's address, then the number of bytes
  // to read.
  struct Read {
    base::Le<uint16_t> reg;
    uint8_t count;
  } __attribute__((packed));
  const AopHost::Reply identity = hub().Call("accel", kAccel, 2, Bytes(Read{.reg = 0, .count = 3}));
  ASSERT_EQ(identity.status, spu::kOk);
  // Registers 0, 1 and 2 in one read: the manufacturer, then the device id and revision in the
  // form that SetIdentity takes them.
  const std::vector<std::byte> expected = {std::byte{spu::imu::kManufacturerCode}, std::byte{8},
                                           std::byte{0x21}};
  EXPECT_EQ(identity.payload, expected);
  // Only the refusal of 129 is pinned here, not the largest count that is accepted.
  EXPECT_EQ(hub().Call("accel", kAccel, 2, Bytes(Read{.reg = 0, .count = 129})).status,
            spu::kBadArgument);

  // The dump: a count, then {register, value} of each listed register.
  const AopHost::Reply dump = hub().GetProperty("accel", kAccel, 56);
  ASSERT_EQ(dump.status, spu::kOk);
  // The order counts, as entries are compared by index; 0x16 comes last, out of sequence.
  const uint8_t listed[] = {0x00, 0x01, 0x15, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x2D, 0x16};
  // Twelve registers make 4 + 48 = 52 bytes.
  ASSERT_EQ(dump.payload.size(), 4 + 4 * std::size(listed));
  EXPECT_EQ(U32(dump.payload), std::size(listed));
  for (size_t i = 0; i < std::size(listed); ++i) {
    // The fallback 0xFFFF equals no listed register, so an entry that cannot be loaded fails the
    // comparison.
    const auto entry = base::Load<base::Le<uint16_t>>(dump.payload, 4 + 4 * i).value_or(0xFFFF);
    EXPECT_EQ(entry, listed[i]) << i;
    // The FIFO's data register gives whatever byte comes next.
    if (listed[i] == 0x2D) continue;
    // Each entry is two 16-bit words, so the value lies 2 bytes after its register's address.
    const auto value = base::Load<base::Le<uint16_t>>(dump.payload, 6 + 4 * i).value_or(0xFFFF);
    EXPECT_EQ(value, aop.imu().Register(listed[i])) << "register " << int{listed[i]};
  }
}

TEST_F(AccelGyroScenario, ALockedSensorStopsAndRefusesAllButItsUnlocking) {
  Start("accel", kAccel);
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 53, Bytes(uint32_t{1})).status, spu::kOk);
  // Samples already on their way when the lock is taken get 20 ms to arrive and are then
  // discarded.
  board.RunFor(20ms);
  (void)hub().TakeReports("accel");
  // A locked sensor answers kNotReady to the interval and the output mode alike, even though both
  // writes are well formed.
  EXPECT_EQ(hub().SetProperty("accel", kAccel, 0, Bytes(kInterval)).status, spu::kNotReady);
  EXPECT_EQ(hub().SetProperty("accel", kAccel, 13, Bytes(uint32_t{1})).status, spu::kNotReady);
  board.RunFor(100ms);
  EXPECT_TRUE(Collect(hub(), "accel", kAccelType).times.empty());
  // Unlocking takes the clients' requests up again.
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 53, Bytes(uint32_t{0})).status, spu::kOk);
  // No interval is asked for again, so these samples can only come from the request made before
  // the lock. 100 ms would hold 10; 8 allows for the restart.
  board.RunFor(100ms);
  EXPECT_GE(Collect(hub(), "accel", kAccelType).times.size(), 8u);
}

TEST_F(AccelGyroScenario, TestModesPassThroughNoneAndTheActiveTestHasItsOwnClient) {
  const uint32_t active = 4, signal = 8, none = 0;
  // Counts the host's records with exactly this interval.
  const auto clients_at = [&](uint32_t interval) {
    return std::ranges::count(ClientIntervals(hub(), "accel", kAccel), interval);
  };
  // Taken as a baseline, since other clients may already ask for 10 ms; the test compares
  // differences, not totals.
  const auto before = clients_at(10'000);
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 80, Bytes(active)).status, spu::kOk);
  EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 80).payload), active);
  // Without an interval in its data the active test asks for 10 ms.
  EXPECT_EQ(clients_at(10'000), before + 1);
  // One test mode cannot replace another directly: the request fails and the active test stays in
  // force.
  EXPECT_EQ(hub().SetProperty("accel", kAccel, 80, Bytes(signal)).status, kOtherTestMode);
  EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 80).payload), active);
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 80, Bytes(none)).status, spu::kOk);
  // Leaving the test mode also takes its client off the list, so no request for 10 ms is left
  // behind.
  EXPECT_EQ(clients_at(10'000), before);
  // The mode refused above is accepted now that the mode is none, so it was the active test that
  // stood in its way.
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 80, Bytes(signal)).status, spu::kOk);
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 80, Bytes(none)).status, spu::kOk);
}

// The chip runs at 1250 us for the motion library, whatever the host asks.
TEST_F(AccelGyroScenario, ADecimatedClientGetsItsIntervalAndAnotherGetsEverySample) {
  const uint32_t slow = 20'000;
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 0, Bytes(slow)).status, spu::kOk);
  board.RunFor(50ms);
  (void)hub().TakeReports("accel");
  board.RunFor(1s);
  const Stream decimated = Collect(hub(), "accel", kAccelType);
  // A second at 20 ms gives about 50 samples; two may be lost at the edges.
  ASSERT_GE(decimated.times.size(), 48u);
  for (size_t i = 1; i < decimated.times.size(); ++i) {
    // 20,000 µs is 16 chip periods, and a sample may come one period early or late.
    EXPECT_NEAR(static_cast<double>(decimated.times[i] - decimated.times[i - 1]), slow, 1250) << i;
  }
  // Delivery mode 0: every sample that an active client is due for.
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 50, Bytes(uint32_t{0})).status, spu::kOk);
  board.RunFor(50ms);
  (void)hub().TakeReports("accel");
  board.RunFor(100ms);
  const Stream every = Collect(hub(), "accel", kAccelType);
  // The motion library's client is due for every chip sample, so the host now gets 100 ms / 1.25
  // ms = 80, although its own interval is still 20 ms.
  EXPECT_NEAR(static_cast<double>(every.times.size()), 80, 2);
}

TEST_F(AccelGyroScenario, AFrameMarkedInvalidStillGivesItsSamples) {
  for (const auto& [endpoint, key] : {std::pair{"accel", kAccel}, std::pair{"gyro", kGyro}}) {
    Start(endpoint, key);
    // With delivery mode 0 each chip sample reaches the host, so a dropped frame would show as a
    // gap; a decimated stream could hide it.
    ASSERT_EQ(hub().SetProperty(endpoint, key, 50, Bytes(uint32_t{0})).status, spu::kOk);
  }
  board.RunFor(50ms);
  (void)hub().TakeReports("accel");
  (void)hub().TakeReports("gyro");
  board.RunFor(20ms);
  // Marked midway, with 20 ms on either side, so the frame lies inside the stream and the spacing
  // check covers it.
  aop.imu().MarkNextFrameInvalid();
  board.RunFor(20ms);
  for (const auto& [endpoint, type] :
       {std::pair{"accel", kAccelType}, std::pair{"gyro", kGyroType}}) {
    const Stream stream = Collect(hub(), endpoint, type);
    // 40 ms at 1.25 ms is 32 samples. Consecutive ones are 1250 µs apart and a missing one would
    // make that 2500, well over the limit of 1500.
    ASSERT_GE(stream.times.size(), 30u) << endpoint;
    for (size_t i = 1; i < stream.times.size(); ++i)
      EXPECT_LT(stream.times[i] - stream.times[i - 1], 1500u) << endpoint << " sample " << i;
  }
}

/// A chip of the given identity, brought up before each test asks anything of it.
class ImuIdentityScenario : public Scenario {
 protected:
  // The identity has to be set before the boot, as the driver decides then whether to take the
  // chip. Waiting for the log line keeps a test from asking too early.
  void Boot(uint8_t device_id, uint8_t revision,
            uint8_t manufacturer = spu::imu::kManufacturerCode) {
    aop.imu().SetIdentity(device_id, revision);
    aop.imu().SetManufacturer(manufacturer);
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }
  // Left unbooted by the fixture, so that each test can choose the chip first.
  AopBoard aop{board};
};

struct RangeCase {
  uint8_t device_id;
  uint8_t revision;
  const char* part;
  /// Requested range in g, and the code of register 0x19 for it.
  std::vector<std::pair<uint32_t, uint8_t>> codes;
};

class ImuRangeScenario : public ImuIdentityScenario,
                         public testing::WithParamInterface<RangeCase> {};

TEST_P(ImuRangeScenario, TheRangeTableFollowsTheChip) {
  const RangeCase& chip = GetParam();
  Boot(chip.device_id, chip.revision);
  const AopHost::Reply description = aop.hub().GetProperty("accel", kAccel, 16);
  ASSERT_EQ(description.status, spu::kOk);
  // The description is read as a zero-terminated string.
  EXPECT_STREQ(reinterpret_cast<const char*>(description.payload.data()), chip.part);
  EXPECT_EQ(U32(aop.hub().GetProperty("accel", kAccel, 17).payload), chip.device_id);
  for (const auto& [range, code] : chip.codes) {
    ASSERT_EQ(aop.hub().SetProperty("accel", kAccel, 6, Bytes(range)).status, spu::kOk);
    // Only the low two bits hold the range's code; the mask leaves the register's other bits out
    // of the comparison.
    EXPECT_EQ(aop.imu().Register(0x19) & 3, code) << range << " g";
  }
}

// The revision matters as well as the device: 4 g is code 2 on revisions 0x10 and 0x05 of device
// 8, but 3 on 0x21. Requests need not match a range of the chip: 26, 64 and 20 g are accepted and
// give code 0.
INSTANTIATE_TEST_SUITE_P(Chips, ImuRangeScenario,
                         testing::Values(RangeCase{8, 0x10, "BMI262", {{4, 2}, {26, 0}, {1, 3}}},
                                         RangeCase{8, 0x21, "BMI262", {{4, 3}, {9, 1}, {64, 0}}},
                                         RangeCase{8, 0x05, "BMI262", {{4, 2}, {3, 2}, {16, 0}}},
                                         RangeCase{12, 0x01, "BMI282", {{8, 2}, {20, 0}}}));

TEST_F(ImuIdentityScenario, AnotherMakersChipIsNotTaken) {
  // Device 8 with revision 0x21 is accepted in the range cases, so only the manufacturer's code
  // can be the cause here.
  Boot(8, 0x21, spu::imu::kManufacturerCode + 1);
  for (const std::string_view endpoint : {"accel", "gyro"}) {
    EXPECT_TRUE(aop.hub().TakeReports(endpoint).empty()) << endpoint << " announced itself";
  }
}

class AbsentImuScenario : public Scenario {
 protected:
  // The board is built without the chip, and each test boots it itself.
  AopBoard aop{board, {.imu = false}};
};

TEST_F(AccelGyroScenario, KeyTwoEightteenAsksForAnAccelIntervalUnderItsOwnClient) {
  ASSERT_EQ(hub().SetProperty("accel", kAccel, 218, Bytes(uint32_t{20'000})).status, spu::kOk);
  // The client list (command 57), one entry at a time: its name, then its interval.
  bool found = false;
  for (uint32_t index = 0; !found; ++index) {
    const AopHost::Reply entry = hub().Call("accel", kAccel, 57, Bytes(index));
    // Reaching the end of the list leaves found false, which the check after the loop reports.
    if (entry.status != spu::kOk) break;
    // Covers the interval at bytes 12 to 15; the name takes up the bytes before it.
    ASSERT_GE(entry.payload.size(), 16u);
    const std::string name(reinterpret_cast<const char*>(entry.payload.data()));
    // The request came through the accelerometer's key 0x10000002, but its client goes by another
    // name, so it stands beside the host's ordinary client instead of replacing it.
    if (name != "0x10000000") continue;
    found = true;
    EXPECT_EQ(U32(entry.payload, 12), 20'000u);
  }
  EXPECT_TRUE(found);
  // Two bytes cannot hold the 32-bit interval.
  EXPECT_EQ(hub().SetProperty("accel", kAccel, 218, Bytes(uint16_t{1})).status, spu::kBadArgument);
}

TEST_F(AccelGyroScenario, EveryAccelRangeReadsTheSameForce) {
  aop.world().Restart(board.now());
  // The three passes take about 1.1 s each, so 10 s of rest outlast them.
  aop.world().Rest(10s);
  Start("accel", kAccel);
  // The order goes up and then down again, so a scale left over from the previous range would show
  // in either direction.
  for (const uint32_t range : {4u, 16u, 8u}) {
    ASSERT_EQ(hub().SetProperty("accel", kAccel, 6, Bytes(range)).status, spu::kOk);
    EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 6).payload), range);
    // Samples taken around the change of range are discarded before the measured second begins.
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
  // 11000 × 100 = 1,100,000 lies inside the window, and key 25 reads it back as 11000. The two
  // refusals above stored nothing, or this record of the same kind would be ignored.
  ASSERT_EQ(trims(11000, 100), spu::kOk);
  EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 25).payload), 11000u);
  // A kind not higher than the stored one is ignored.
  ASSERT_EQ(trims(9000, 100), spu::kOk);
  EXPECT_EQ(U32(hub().GetProperty("accel", kAccel, 25).payload), 11000u);
}

TEST_F(AbsentImuScenario, AccelAndGyroAreNotListed) {
  aop.Boot();
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  // With no chip to drive, neither endpoint has sent a single report by the end of the boot, not
  // even an announcement.
  for (const std::string_view endpoint : {"accel", "gyro"}) {
    EXPECT_TRUE(aop.hub().TakeReports(endpoint).empty()) << endpoint << " announced itself";
  }
}

TEST_F(AbsentImuScenario, TheMotionServiceNeverBecomesReadyAndRefusesEveryCommand) {
  constexpr uint32_t kMotion = 0x10000017;
  constexpr uint16_t kMotionCommand = 32;
  aop.Boot();
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  (void)aop.hub().TakeReports("tza");
  // The empty braces are zero bytes, so this command is five bytes long.
  const std::vector<std::byte> ping = {std::byte{1}, std::byte{4}, {}, {}, {}};
  std::vector<std::byte> configure(46);
  configure[0] = std::byte{6};
  // Two commands of different codes and lengths get the same refusal, so it does not hang on what
  // they contain.
  for (const auto& command : {ping, configure}) {
    EXPECT_EQ(aop.hub().Call("tza", kMotion, kMotionCommand, command).status, spu::kUnsupported);
  }
  // Reports from the boot were discarded earlier, so silence here covers the two commands and the
  // 100 ms after them.
  board.RunFor(100ms);
  EXPECT_TRUE(aop.hub().TakeReports("tza").empty());
}

}  // namespace
}  // namespace rig
