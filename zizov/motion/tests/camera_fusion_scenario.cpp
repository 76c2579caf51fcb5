// Camera-stabilisation fusion as the camera sees it: the motion packets on the motion link's ring,
// against the rigid-body world's truth, for a handset that rests and then turns.
#include <cmath>

#include <gtest/gtest.h>

#include "rig/hosts/aop/host_ring.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/motion_packet.h"

namespace rig {
namespace {

namespace link = spu::camera_link;

constexpr uint32_t kLinkControl = 1;  // "tilvarcontrol" on "misc".
constexpr uint32_t kRingSize = 0x4000;
constexpr size_t kPacketOffset = 16 + sizeof(SPUReportHeader);
constexpr double kDegreesPerRadian = 57.29577951308232;

struct Packet {
  uint16_t sequence;
  link::OISMotionPacket packet;
};

/// The angle of the rotation between two unit quaternions, degrees.
double Between(const base::Le<float> (&a)[4], const base::Le<float> (&b)[4]) {
  double dot = 0;
  for (int i = 0; i < 4; ++i) dot += double(a[i]) * double(b[i]);
  return 2 * std::acos(std::min(1.0, std::fabs(dot))) * kDegreesPerRadian;
}

class CameraFusionScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    outbound_ = aop.host().Allocate(kRingSize);
    inbound_ = aop.host().Allocate(kRingSize);
    link::IspRingConfig config{};
    config.link = 0;
    config.doorbell_address = 0x2'2B44'C000 + 0x40;
    config.doorbell_value = 0x5A;
    config.outbound_address = outbound_.address;
    config.outbound_size = kRingSize;
    config.interrupt = 21;
    config.inbound_address = inbound_.address;
    config.inbound_size = kRingSize;
    ASSERT_EQ(Set(link::property::kRings, Bytes(config)).status, 0u);
    ASSERT_EQ(Set(link::property::kStreaming, Bytes(link::LinkValue{0, 1})).status, 0u);
    aop.world().Restart(board.now());
    aop.world().Rest(2s).Turn({0, 0, 1}, 60, 30).Rest(500ms);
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

  HostBuffer outbound_, inbound_;
  std::vector<Packet> packets_;
};

TEST_F(CameraFusionScenario, PacketsFollowTheTurnEveryFiveMilliseconds) {
  Collect(4500ms);
  ASSERT_GT(packets_.size(), 400u);
  const link::OISMotionPacket& first = packets_.front().packet;
  // Before the first bias record there is nothing to send.
  EXPECT_GT(first.timestamp, 0u);
  for (size_t i = 1; i < packets_.size(); ++i) {
    const link::OISMotionPacket& a = packets_[i - 1].packet;
    const link::OISMotionPacket& b = packets_[i].packet;
    EXPECT_EQ(uint16_t(packets_[i].sequence - packets_[i - 1].sequence), 1u) << i;
    EXPECT_NEAR(double(b.timestamp - a.timestamp), 5000, 100) << i;
    EXPECT_EQ(b.length, 94u);
    EXPECT_EQ(b.prediction_ms, 10u);
    EXPECT_EQ(b.flags & link::OISMotionPacket::kEverySample, 0);
  }
  // The packets start during the rest: the turn is all in them.
  const link::OISMotionPacket& last = packets_.back().packet;
  EXPECT_NEAR(Between(first.attitude, last.attitude), 60.0, 0.3);
  size_t turning = 0;
  for (const Packet& p : packets_) {
    const double rate = std::fabs(double(p.packet.rate[2])) * kDegreesPerRadian;
    if (std::fabs(rate - 30.0) > 1.0) continue;
    ++turning;
    EXPECT_NEAR(Between(p.packet.attitude, p.packet.predicted), 0.30, 0.05);
  }
  EXPECT_GT(turning, 300u);
}

}  // namespace
}  // namespace rig
