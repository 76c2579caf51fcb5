// Camera-stabilisation fusion as the camera sees it: the motion packets on the motion link's ring,
// against the rigid-body world's truth, for a handset that rests and then turns.
#include <array>
#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

#include "rig/hosts/aop/camera_rings.h"
#include "rig/hosts/aop/host_ring.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/motion_packet.h"

namespace rig {
namespace {

namespace link = spu::camera_link;

constexpr uint32_t kLinkControl = 1;  // "tilvarcontrol" on "misc".
constexpr uint32_t kMotion = 0x10000017;
constexpr uint16_t kCommand = 32;
constexpr uint32_t kRingSize = 0x4000;
constexpr size_t kPacketOffset = 16 + sizeof(SPUReportHeader);
constexpr double kDegreesPerRadian = 57.29577951308232;
const MotionWorld::Vector kGyroBias = {0.5, -0.3, 0.2};  ///< Degrees per second.
constexpr Duration kRest = 2s, kTurn = 2s;
constexpr double kDegrees = 60, kRate = 30;

struct Packet {
  uint16_t sequence;
  link::OISMotionPacket packet;
};

double AngleBetween(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  double dot = 0;
  for (int i = 0; i < 4; ++i) dot += a[i] * b[i];
  return 2 * std::acos(std::min(1.0, std::fabs(dot))) * kDegreesPerRadian;
}

/// A packet's quaternion, x, y, z, w; the angle does not depend on the order.
std::array<double, 4> Of(const base::Le<float> (&q)[4]) {
  return {double(q[0]), double(q[1]), double(q[2]), double(q[3])};
}

class CameraFusionScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    aop.imu().SetGyroBias(kGyroBias);
    outbound_ = aop.host().Allocate(kRingSize);
    inbound_ = aop.host().Allocate(kRingSize);
    ASSERT_EQ(
        Set(link::property::kRings, Bytes(CameraRings(outbound_, inbound_, kRingSize))).status, 0u);
    ASSERT_EQ(Set(link::property::kStreaming, Bytes(link::LinkValue{0, 1})).status, 0u);
    // Report 29 tells when the first bias record was made.
    (void)hub().TakeReports("tza");
    ASSERT_EQ(hub().Call("tza", kMotion, kCommand, std::vector{std::byte{21}, std::byte{1}}).status,
              0u);
    start_ = board.now();
    aop.world().Restart(start_);
    aop.world().Rest(kRest).Turn({0, 0, 1}, kDegrees, kRate).Rest(500ms);
    ASSERT_EQ(Set(link::property::kMotionRate, Bytes(link::LinkValue{0, 1})).status, 0u);
  }
  AopHost::Reply Set(uint32_t property, const std::vector<std::byte>& value) {
    return hub().SetProperty("misc", kLinkControl, property, value);
  }
  /// Runs for `span`, reading the ring as the camera would.
  void Collect(Duration span) {
    HostRing ring(outbound_.bytes);
    for (Duration run{}; run < span; run += 50ms) {
      board.RunFor(50ms);
      while (std::optional<HostRing::Record> record = ring.Read()) {
        const SPUReportHeader header = *base::Load<SPUReportHeader>(record->payload, 16);
        if (header.type != link::type::kMotionSample) continue;
        ASSERT_EQ(header.length, sizeof(link::OISMotionPacket));
        packets_.push_back(
            {header.argument, *base::Load<link::OISMotionPacket>(record->payload, kPacketOffset)});
      }
    }
  }
  /// The first bias record's time, from the first report 29.
  uint64_t FirstBiasRecord() {
    for (const AopHost::Report& report : hub().TakeReports("tza")) {
      if (report.type == 196 && report.payload.size() == 32 && report.payload[0] == std::byte{29})
        return base::Load<uint64_t>(report.payload, 16).value();
    }
    return ~uint64_t{0};
  }
  MotionWorld::Truth World(uint64_t timestamp) {
    return aop.world().At(Time(std::chrono::microseconds(timestamp)));
  }
  MotionWorld::Quaternion Truth(uint64_t timestamp) { return World(timestamp).attitude; }
  uint64_t Micros(Time time) const {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(time).count());
  }

  Time start_{};
  HostBuffer outbound_, inbound_;
  std::vector<Packet> packets_;
};

TEST_F(CameraFusionScenario, PacketsFollowTheTurnEveryFiveMilliseconds) {
  Collect(kRest + kTurn + 500ms);
  ASSERT_GT(packets_.size(), 400u);
  const link::OISMotionPacket& first = packets_.front().packet;
  const uint64_t turn_start = Micros(start_ + kRest), turn_end = Micros(start_ + kRest + kTurn);
  // Nothing is sent before the first bias record; then the packets start during the rest.
  EXPECT_GE(first.timestamp, FirstBiasRecord());
  EXPECT_LT(first.timestamp, turn_start);
  size_t with_accelerometer = 0;
  for (size_t i = 1; i < packets_.size(); ++i) {
    const link::OISMotionPacket& a = packets_[i - 1].packet;
    const link::OISMotionPacket& b = packets_[i].packet;
    EXPECT_EQ(uint16_t(packets_[i].sequence - packets_[i - 1].sequence), 1u) << i;
    EXPECT_NEAR(double(b.timestamp - a.timestamp), 5000, 100) << i;
    EXPECT_EQ(b.length, 94u);
    EXPECT_EQ(b.prediction_ms, 10u);
    EXPECT_EQ(b.flags & link::OISMotionPacket::kEverySample, 0);
    // Gravity points down; the accelerometer reads the specific force.
    const MotionWorld::Vector force = World(b.timestamp).specific_force;
    if ((b.flags & link::OISMotionPacket::kHasAccelerometer) != 0) {
      ++with_accelerometer;
      const MotionWorld::Vector sampled = World(b.accelerometer_time).specific_force;
      for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(double(b.acceleration[axis]), sampled[axis], 0.01) << i;
    } else {
      EXPECT_EQ(b.accelerometer_time, link::OISMotionPacket::kNoAccelerometer) << i;
    }
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(double(b.gravity[axis]), -force[axis], 0.01) << i;
  }
  // The accelerometer runs at 100 Hz: one packet in two carries a sample.
  EXPECT_NEAR(double(with_accelerometer), packets_.size() / 2.0, packets_.size() / 20.0);

  // The attitude follows the world's from the first packet on, the turn all in it.
  const MotionWorld::Quaternion origin = Truth(first.timestamp);
  for (const Packet& p : packets_) {
    const double truth = AngleBetween(origin, Truth(p.packet.timestamp));
    EXPECT_NEAR(AngleBetween(Of(first.attitude), Of(p.packet.attitude)), truth, 0.3)
        << p.packet.timestamp;
  }
  const link::OISMotionPacket& last = packets_.back().packet;
  EXPECT_NEAR(AngleBetween(Of(first.attitude), Of(last.attitude)), kDegrees, 0.3);

  // While it turns steadily, the prediction leads by the world's turn over 10 ms.
  size_t turning = 0;
  for (const Packet& p : packets_) {
    const uint64_t t = p.packet.timestamp;
    if (t < turn_start + 20'000 || t + 10'000 > turn_end) continue;
    ++turning;
    const double lead = AngleBetween(Truth(t), Truth(t + 10'000));
    EXPECT_NEAR(AngleBetween(Of(p.packet.attitude), Of(p.packet.predicted)), lead, 0.05) << t;
    EXPECT_NEAR(double(p.packet.rate[2]) * kDegreesPerRadian, kRate, 0.5) << t;
  }
  EXPECT_GT(turning, 350u);
}

/// The host's Configure: fusion for the host, mirrored to it, at the camera link's rate unless
/// `interval` (s) says otherwise.
struct HostFusion {
  bool sticky = false, host = true;
  uint8_t mirror = 1;
  float interval = 0, lag = 0;
};

std::vector<std::byte> Configure(const HostFusion& fusion) {
  std::vector<std::byte> configure(46);
  configure[0] = std::byte{6};
  configure[7] = std::byte{fusion.sticky};
  configure[8] = std::byte{fusion.host};
  configure[9] = std::byte{fusion.mirror};
  (void)base::Store(std::span(configure).subspan(13), fusion.interval);
  (void)base::Store(std::span(configure).subspan(21), fusion.lag);
  return configure;
}

class HostFusionScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    aop.world().Restart(board.now());
  }
  void Send(const HostFusion& fusion) {
    ASSERT_EQ(hub().Call("tza", kMotion, kCommand, Configure(fusion)).status, 0u);
  }
  /// The packets mirrored to the host, in report 22.
  std::vector<link::OISMotionPacket> Mirrored() {
    std::vector<link::OISMotionPacket> packets;
    for (const AopHost::Report& report : hub().TakeReports("tza")) {
      if (report.type != 196 || report.payload.empty() || report.payload[0] != std::byte{22})
        continue;
      EXPECT_EQ(report.payload.size(), 95u);
      packets.push_back(*base::Load<link::OISMotionPacket>(report.payload, 1));
    }
    return packets;
  }
};

TEST_F(HostFusionScenario, TheHostsConfigureSetsRateModeAndMirrorAndStickyKeepsItRunning) {
  // Every gyro sample, with a lag offset that makes the quality value poor.
  Send({.interval = 0.00125f, .lag = 1.0f});
  board.RunFor(3s);
  std::vector<link::OISMotionPacket> packets = Mirrored();
  ASSERT_GT(packets.size(), 100u);
  size_t with_accelerometer = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    const link::OISMotionPacket& p = packets[i];
    EXPECT_EQ(p.length, 94u);
    EXPECT_EQ(p.mode, link::OISMotionPacket::kModeUncertain) << i;
    EXPECT_GE(double(p.quality), 1.0) << i;
    EXPECT_EQ(p.prediction_ms, 8u) << i;
    EXPECT_NE(p.flags & link::OISMotionPacket::kEverySample, 0) << i;
    if (i > 0) EXPECT_NEAR(double(p.timestamp - packets[i - 1].timestamp), 1250, 50) << i;
    if ((p.flags & link::OISMotionPacket::kHasAccelerometer) != 0) {
      ++with_accelerometer;
      continue;
    }
    EXPECT_EQ(p.accelerometer_time, link::OISMotionPacket::kNoAccelerometer) << i;
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(double(p.acceleration[axis]), 0.0) << i;
  }
  // 100 Hz of accelerometer samples among 800 Hz of packets.
  EXPECT_NEAR(double(with_accelerometer), packets.size() / 8.0, packets.size() / 40.0);

  // Sticky: the host leaving and a lower mirror mode change neither running nor mirroring; the
  // rate falls back to the camera link's 5 ms; without the lag offset a converged bias shows.
  Send({.sticky = true, .host = false, .mirror = 0});
  board.RunFor(500ms);
  (void)Mirrored();
  board.RunFor(2s);
  packets = Mirrored();
  ASSERT_GT(packets.size(), 300u);
  for (size_t i = 1; i < packets.size(); ++i) {
    EXPECT_NEAR(double(packets[i].timestamp - packets[i - 1].timestamp), 5000, 100) << i;
    EXPECT_EQ(packets[i].prediction_ms, 10u) << i;
    EXPECT_EQ(packets[i].flags & link::OISMotionPacket::kEverySample, 0) << i;
  }
  EXPECT_LT(double(packets.back().quality), 0.6);
  EXPECT_EQ(packets.back().mode, link::OISMotionPacket::kModeConverged);
}

}  // namespace
}  // namespace rig
