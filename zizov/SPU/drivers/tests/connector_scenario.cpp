// The folio cover and the face-depth connectors through the host's "aggregate2" endpoint: the
// cover's hall sensors, the proximity service's confirmations (the lid lying over the sensor
// model) and simulated events drive its states and its attach and cover reports; a connector line
// that goes high is an unplug event.
#include <optional>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/board.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kBrindo = 0, kCevarn = 1, kCover = 2;  // On "aggregate2".
constexpr uint16_t kEventType = 196, kConnectorType = 229;
using spu::board::kAttachHallPin, spu::board::kCoverHallPin, spu::board::kProjectorPin,
    spu::board::kInfraredPin;
constexpr uint32_t kBrevant = 2, kTimeout = 3;
using Report = std::vector<std::byte>;

Report Two(uint8_t id, uint8_t value) { return {std::byte{id}, std::byte{value}}; }

class ConnectorScenario : public HubScenario {
 protected:
  /// The reports of one service on "aggregate2" since the last call.
  std::vector<Report> Reports(uint32_t key, uint16_t type) {
    for (AopHost::Report& report : hub().TakeReports("aggregate2"))
      taken.push_back(std::move(report));
    std::vector<Report> found;
    std::erase_if(taken, [&](const AopHost::Report& report) {
      if (report.key != key || report.type != type) return false;
      found.push_back(report.payload);
      return true;
    });
    return found;
  }
  /// A hall sensor sees its magnet when its line is low.
  void Magnet(uint32_t pin, bool present) {
    aop.peripherals().gpio(0).Drive(pin, !present);
    board.RunFor(5ms);
  }
  AopHost::Reply Simulate(uint32_t event, uint8_t value, uint64_t delay = 0) {
    std::vector<std::byte> record = Bytes(delay);
    for (const std::byte b : Bytes(event)) record.push_back(b);
    record.push_back(std::byte{value});
    record.resize(16);
    return hub().Call("aggregate2", kCover, 42, record);
  }
  uint8_t Byte(uint32_t key, uint32_t property) {
    const AopHost::Reply reply = hub().GetProperty("aggregate2", key, property);
    EXPECT_EQ(reply.status, spu::kOk);
    return reply.payload.empty() ? 0xFF : std::to_integer<uint8_t>(reply.payload[0]);
  }
  /// The lid over the proximity sensor, a few mm off with a strong return, or lifted away.
  void LidOverTheSensor(bool over) {
    aop.proximity().set_target(over ? std::optional<double>{4} : std::nullopt, 5000);
    board.RunFor(100ms);
  }
  /// Attached, then the lid's magnet is sensed while the open lid is still away from the proximity
  /// sensor; it comes to lie over the sensor, which confirms it: state Closed.
  void CloseTheLid() {
    Magnet(kAttachHallPin, true);
    ASSERT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(1, 1)}));
    CloseTheAttachedLid();
  }
  void CloseTheAttachedLid() {
    Magnet(kCoverHallPin, true);
    board.RunFor(50ms);  // Nothing near yet: no confirmation.
    ASSERT_TRUE(Reports(kCover, kEventType).empty());
    LidOverTheSensor(true);
    ASSERT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(0x80, 1)}));
  }

  std::vector<AopHost::Report> taken;
};

TEST_F(ConnectorScenario, AttachedAndClosedWithPresenceGivesTheReports) {
  (void)Reports(kCover, kEventType);
  CloseTheLid();
  EXPECT_EQ(Byte(kCover, 214), 1);  // Closed now.
  EXPECT_EQ(Byte(kCover, 208), 2);  // Closed, in the bit that the report calls unknown.
  EXPECT_EQ(Byte(kCover, 209), 1);
  EXPECT_EQ(Byte(kCover, 210), 1);
  EXPECT_EQ(Byte(kCover, 212), 1);

  // The dot projector's connector line goes high: unplugged, once.
  aop.peripherals().gpio(0).Drive(kProjectorPin, true);
  board.RunFor(5ms);
  EXPECT_EQ(Reports(kBrindo, kConnectorType), (std::vector<Report>{{std::byte{1}}}));
  EXPECT_EQ(U32(hub().GetProperty("aggregate2", kBrindo, 208).payload), 1u);
}

TEST_F(ConnectorScenario, WithoutConfirmationTheLidGoesBackToOpenSilently) {
  (void)Reports(kCover, kEventType);
  Magnet(kAttachHallPin, true);
  Magnet(kCoverHallPin, true);
  board.RunFor(2900ms);
  EXPECT_EQ(Byte(kCover, 214), 0);
  board.RunFor(200ms);  // The 3-s time-out: back to Open.
  EXPECT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(1, 1)}));
  // From Open a presence alone changes nothing.
  ASSERT_EQ(Simulate(kBrevant, 1).status, spu::kOk);
  board.RunFor(5ms);
  EXPECT_TRUE(Reports(kCover, kEventType).empty());
  EXPECT_EQ(Byte(kCover, 214), 0);
}

TEST_F(ConnectorScenario, ALidSensorDropWhileClosedIsUnknownUntilPresenceDecides) {
  (void)Reports(kCover, kEventType);
  CloseTheLid();
  // The lid's magnet is lost while the lid still lies over the sensor: closed and unknown, and the
  // presence that the proximity service confirms does not end it.
  Magnet(kCoverHallPin, false);
  board.RunFor(100ms);
  EXPECT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(0x80, 3)}));
  EXPECT_EQ(Byte(kCover, 208), 3);
  EXPECT_EQ(Byte(kCover, 212), 1);
  // The lid is lifted: absence decides, open.
  LidOverTheSensor(false);
  EXPECT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(0x80, 0)}));
  EXPECT_EQ(Byte(kCover, 212), 0);

  // Again, and this time the time-outs decide: the magnet is lost over a closed lid and the
  // time-out leaves it Closed (Unknown), silently; the magnet returns and a second time-out
  // confirms it closed.
  CloseTheAttachedLid();
  Magnet(kCoverHallPin, false);
  EXPECT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(0x80, 3)}));
  board.RunFor(3100ms);
  EXPECT_TRUE(Reports(kCover, kEventType).empty());
  EXPECT_EQ(Byte(kCover, 214), 0);
  Magnet(kCoverHallPin, true);
  board.RunFor(2900ms);
  EXPECT_TRUE(Reports(kCover, kEventType).empty());
  board.RunFor(200ms);
  EXPECT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(0x80, 1)}));
  EXPECT_EQ(Byte(kCover, 214), 1);
}

TEST_F(ConnectorScenario, DetachingWhileClosedReportsOpenThenDetached) {
  (void)Reports(kCover, kEventType);
  CloseTheLid();
  Magnet(kAttachHallPin, false);
  EXPECT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(0x80, 0), Two(1, 0)}));
}

TEST_F(ConnectorScenario, WithConfirmationsDisabledTheLidOverTheSensorIsNeverConfirmed) {
  ASSERT_EQ(hub().SetProperty("aggregate2", kCover, 217, Bytes(uint8_t{1})).status, spu::kOk);
  (void)Reports(kCover, kEventType);
  Magnet(kAttachHallPin, true);
  Magnet(kCoverHallPin, true);
  LidOverTheSensor(true);
  board.RunFor(5s);  // No subscription: no presence is heard, and no time-out runs.
  EXPECT_EQ(Reports(kCover, kEventType), (std::vector<Report>{Two(1, 1)}));
  EXPECT_EQ(Byte(kCover, 212), 0);
  EXPECT_EQ(Byte(kCover, 214), 0);
}

TEST_F(ConnectorScenario, TheSimulatedQueueHoldsNineAndPropertiesRefuseWhatTheyLack) {
  for (int i = 0; i < 9; ++i) ASSERT_EQ(Simulate(kTimeout, 0, 10'000'000).status, spu::kOk) << i;
  EXPECT_EQ(Simulate(kTimeout, 0).status, spu::kNoMemory);
  EXPECT_EQ(hub().Call("aggregate2", kCover, 42, Bytes(uint64_t{0})).status, spu::kBadArgument);
  EXPECT_EQ(base::Load<uint64_t>(hub().GetProperty("aggregate2", kCover, 213).payload), 3'000'000u);
  EXPECT_EQ(hub().GetProperty("aggregate2", kCover, 215).payload.size(), 104u);
  EXPECT_EQ(hub().GetProperty("aggregate2", kCover, 99).status, spu::kError);
  EXPECT_EQ(hub().SetProperty("aggregate2", kCover, 99, Bytes(uint8_t{1})).status, spu::kError);
  EXPECT_EQ(hub().SetProperty("aggregate2", kCover, 213, Bytes(uint32_t{1})).status, spu::kError);
}

TEST_F(ConnectorScenario, SimulatedConnectorEvents) {
  const auto set = [&](uint32_t property, uint32_t value) {
    return hub().SetProperty("aggregate2", kCevarn, property, Bytes(value)).status;
  };
  ASSERT_EQ(set(209, 0), spu::kOk);  // Already plugged: nothing.
  board.RunFor(5ms);
  EXPECT_TRUE(Reports(kCevarn, kConnectorType).empty());
  ASSERT_EQ(set(209, 1), spu::kOk);
  ASSERT_EQ(set(209, 0), spu::kOk);
  board.RunFor(5ms);
  EXPECT_EQ(Reports(kCevarn, kConnectorType),
            (std::vector<Report>{{std::byte{1}}, {std::byte{0}}}));
  ASSERT_EQ(set(210, 2), spu::kOk);
  board.RunFor(1900ms);
  EXPECT_TRUE(Reports(kCevarn, kConnectorType).empty());
  board.RunFor(200ms);
  EXPECT_EQ(Reports(kCevarn, kConnectorType), (std::vector<Report>{{std::byte{1}}}));
  // Simulations leave the line's own record alone.
  EXPECT_EQ(U32(hub().GetProperty("aggregate2", kCevarn, 208).payload), 0u);
}

/// Unplugged before the hub is up: the event comes at detection and again 5 s after system ready.
class UnpluggedAtBootScenario : public ConnectorScenario {
 protected:
  void SetUp() override {
    aop.peripherals().gpio(0).Drive(kProjectorPin, true);
    const std::byte no_infrared[] = {std::byte{1}};
    aop.coprocessor().loader().PatchBytes("dJUD", no_infrared);
    ConnectorScenario::SetUp();
  }
};

TEST_F(UnpluggedAtBootScenario, IsSentAtDetectionAndAgainLater) {
  board.RunFor(10ms);
  EXPECT_EQ(Reports(kBrindo, kConnectorType).size(), 1u);
  board.RunFor(5s);
  EXPECT_EQ(Reports(kBrindo, kConnectorType).size(), 1u);
  board.RunFor(5s);
  EXPECT_TRUE(Reports(kBrindo, kConnectorType).empty());
  // The board has no infrared camera connector to watch: its line going high sends nothing.
  aop.peripherals().gpio(0).Drive(kInfraredPin, true);
  board.RunFor(10ms);
  EXPECT_TRUE(Reports(kCevarn, kConnectorType).empty());
}

}  // namespace
}  // namespace rig
