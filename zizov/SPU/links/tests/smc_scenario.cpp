// The system management controller's link as the host sets it up and the controller (played by the
// rig) answers: placement and its refusals, key writes queued until the controller is ready, the
// remote GPIOs' keys and values, time-outs, charger information and power notices.
#include <gmock/gmock.h>

#include "kernel/dev/wire/gpio.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/smc.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;
namespace smc = spu::smc;

constexpr uint32_t kSmcControl = 4;  // On "misc".
constexpr uint32_t kSmcService = 0x1000000E;
constexpr uint16_t kQueueRequest = 32;  // "smc" command: a firmware caller's key request.
constexpr uint32_t kCompass = 0x10000012;
constexpr uint32_t kRingSize = 0x1000;
constexpr uint32_t kDoorbellOffset = 0x20, kDoorbellValue = 0x77;

class SmcScenario : public HubScenario {
 protected:
  void SetUp() override {
    aop.LeaveSmcUnplaced();
    HubScenario::SetUp();
    transmit = aop.host().Allocate(kRingSize);
    receive = aop.host().Allocate(kRingSize);
  }

  smc::LinkRecord Record(uint32_t ring_size = kRingSize) const {
    smc::LinkRecord record{};
    record.doorbell_address = smc::kDoorbellPage + kDoorbellOffset;
    record.doorbell_value = kDoorbellValue;
    record.transmit_address = transmit.address;
    record.transmit_size = ring_size;
    record.interrupt = SmcPeer::kInterruptLine;
    record.receive_address = receive.address;
    record.receive_size = ring_size;
    return record;
  }
  AopHost::Reply Set(uint32_t property, const std::vector<std::byte>& value) {
    return hub().SetProperty("misc", kSmcControl, property, value);
  }
  /// The host's part: place the link in its own memory, start it and power it.
  void Connect() {
    ASSERT_EQ(Set(smc::property::kLink, Bytes(Record())).status, spu::kOk);
    aop.smc().Place(transmit.address, kRingSize, receive.address, kRingSize, kSmcService);
    ASSERT_EQ(Set(smc::property::kStart, Bytes(uint8_t{1})).status, spu::kOk);
  }
  AopHost::Reply SetGpio(uint16_t selector, uint32_t value) {
    const smc::RemoteGpio gpio{.value = value, .selector = selector, .reserved = {}};
    return Set(smc::property::kRemoteGpio, Bytes(gpio));
  }
  void Ready() {
    aop.smc().AnnounceReady();
    board.RunFor(2ms);
  }
  /// The key writes that the controller has been sent, as (key, value) pairs.
  std::vector<std::pair<uint32_t, uint32_t>> SentWrites() {
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const SmcPeer::Request& request : aop.smc().requests()) {
      if (request.type == smc::report_type::kKeyRequest && request.write)
        writes.emplace_back(request.key, base::Load<uint32_t>(request.value).value_or(~0u));
    }
    return writes;
  }

  /// The actuator amplifier queues its handshake at system-ready, a key write at a time: lets it
  /// finish once the link is up, and answers the writes sent so far.
  size_t SettleAmplifierHandshake() {
    board.RunFor(50ms);
    return SentWrites().size();
  }
  HostBuffer transmit;
  HostBuffer receive;
};

using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(SmcScenario, PlacementRefusesWhatItCannotUse) {
  std::vector<std::byte> short_record = Bytes(Record());
  short_record.pop_back();
  EXPECT_EQ(Set(smc::property::kLink, short_record).status, spu::kBadArgument);
  EXPECT_EQ(SetGpio(0, 1).status, spu::kOk);
  EXPECT_EQ(Set(smc::property::kRemoteGpio, Bytes(uint32_t{1})).status, spu::kBadArgument);
  // Nothing to start before the link is placed.
  EXPECT_EQ(Set(smc::property::kStart, Bytes(uint8_t{1})).status, spu::kError);
  // Rings that are no ring size are refused.
  EXPECT_EQ(Set(smc::property::kLink, Bytes(Record(1000))).status, spu::kBadArgument);

  ASSERT_EQ(Set(smc::property::kLink, Bytes(Record())).status, spu::kOk);
  EXPECT_EQ(Set(smc::property::kLink, Bytes(Record())).status, spu::kError);
  // Once placed, the built-in buffers are refused, not fatal.
  EXPECT_EQ(hub().GetProperty("misc", kSmcControl, smc::property::kLink).status, spu::kError);
  ASSERT_EQ(Set(smc::property::kStart, Bytes(uint8_t{0})).status, spu::kOk);
  EXPECT_EQ(hub().GetProperty("misc", kSmcControl, smc::property::kLink).status, spu::kError);
}

TEST_F(SmcScenario, RemoteGpiosWriteTheirKeysOnceTheControllerIsReady) {
  Connect();
  ASSERT_EQ(SetGpio(0, 0x101).status, spu::kOk);
  ASSERT_EQ(SetGpio(1, 0).status, spu::kOk);
  ASSERT_EQ(SetGpio(1, 1).status, spu::kOk);
  ASSERT_EQ(SetGpio(0, 1).status, spu::kOk);
  // A value of 2 and selector 3 are refused before anything is queued.
  ASSERT_EQ(SetGpio(0, 2).status, spu::kOk);
  ASSERT_EQ(SetGpio(3, 1).status, spu::kOk);
  board.RunFor(100ms);
  EXPECT_TRUE(aop.smc().requests().empty());

  Ready();
  // 'gP06' = 0x67503036, 'gP05' = 0x67503035. The actuator amplifier's first write was queued at
  // system-ready, so the fourth request here found the queue full.
  const Writes sent = SentWrites();
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(Writes(sent.begin(), sent.begin() + 4), (Writes{{0x67503036, 0x3000001},
                                                            {0x67503036, 0x3000003},
                                                            {0x67503035, 0x3000000},
                                                            {0x67503035, 0x3000001}}));
  EXPECT_EQ(aop.smc().KeyValue32(0x67503035), 0x3000001u);
  EXPECT_EQ(aop.peripherals().camera_doorbells().rings(kDoorbellOffset), 0u);
  EXPECT_EQ(aop.smc().Peek32(kDoorbellOffset), kDoorbellValue);
  EXPECT_GE(aop.smc().doorbells(), 3u);
  // One sequence number a message.
  const auto& requests = aop.smc().requests();
  EXPECT_EQ(requests[1].sequence, requests[0].sequence + 1);
  EXPECT_EQ(requests[2].sequence, requests[1].sequence + 1);
}

TEST_F(SmcScenario, TheLocalStandInForTheThirdLineIsDrivenDirectly) {
  aop.ConnectSmc();
  const size_t amplifier = SettleAmplifierHandshake();
  GpioController& gpio = aop.peripherals().gpio(0);
  ASSERT_EQ(SetGpio(2, 1).status, spu::kOk);
  EXPECT_TRUE(gpio.wire(22).level());
  ASSERT_EQ(SetGpio(2, 0).status, spu::kOk);
  EXPECT_FALSE(gpio.wire(22).level());
  ASSERT_EQ(SetGpio(2, 0x101).status, spu::kOk);
  EXPECT_TRUE(gpio.wire(22).level());
  board.RunFor(10ms);
  EXPECT_EQ(SentWrites().size(), amplifier);
  ASSERT_EQ(SetGpio(1, 1).status, spu::kOk);
  board.RunFor(2ms);
  ASSERT_EQ(SentWrites().size(), amplifier + 1);
  EXPECT_EQ(SentWrites().back(), (std::pair<uint32_t, uint32_t>{0x67503035, 0x3000001}));
}

TEST_F(SmcScenario, ASilentControllerTimesOutEachRequestAndTheQueueMovesOn) {
  Connect();
  Ready();
  const size_t amplifier = SettleAmplifierHandshake();
  aop.smc().set_silent(true);
  ASSERT_EQ(SetGpio(0, 1).status, spu::kOk);
  ASSERT_EQ(SetGpio(1, 1).status, spu::kOk);
  board.RunFor(400ms);
  EXPECT_EQ(SentWrites().size(), amplifier + 1);
  board.RunFor(200ms);  // The first has timed out at 500 ms.
  EXPECT_EQ(SentWrites().size(), amplifier + 2);
  board.RunFor(600ms);
  // A failed write goes on to the next as well.
  aop.smc().set_silent(false);
  aop.smc().set_result(1);
  ASSERT_EQ(SetGpio(0, 0).status, spu::kOk);
  ASSERT_EQ(SetGpio(1, 0).status, spu::kOk);
  board.RunFor(5ms);
  EXPECT_EQ(SentWrites().size(), amplifier + 4);
  // The key keeps the amplifier's value: the failed writes changed nothing.
  EXPECT_EQ(aop.smc().KeyValue32(0x67503036), 0x3000003u);
}

TEST_F(SmcScenario, WithoutTheControllerReadyInTwentySecondsTheHubStops) {
  Connect();
  ASSERT_EQ(SetGpio(0, 1).status, spu::kOk);
  board.RunFor(19s);
  EXPECT_TRUE(aop.host().crash_log().logs().empty());
  EXPECT_THAT(aop.host().crash_log().AwaitCrash(2s).message(),
              testing::HasSubstr("SMC-VUZ Link failed to be ready in time"));
}

TEST_F(SmcScenario, ChargerInformationReachesTheCompass) {
  ASSERT_EQ(hub().SetProperty("compass", kCompass, 212, Bytes(uint8_t{2})).status, spu::kOk);
  Connect();
  Ready();
  const auto current = [&] {
    return base::Load<uint64_t>(hub().GetProperty("compass", kCompass, 213).payload)
        .value_or(~0ull);
  };
  aop.smc().SendCharger(0x30000, 0x8000, 1);
  board.RunFor(2ms);
  EXPECT_EQ(current(), 0x30000u);
  // A record of the wrong length and an unknown path change nothing.
  aop.smc().SendCharger(0x50000, 0, 1, 16);
  aop.smc().SendCharger(0x50000, 0, 7);
  board.RunFor(2ms);
  EXPECT_EQ(current(), 0x30000u);
  EXPECT_TRUE(aop.host().syslog().Contains("unknown charge path 7"));
  aop.smc().SendCharger(0x50000, 0, 2);
  board.RunFor(2ms);
  EXPECT_EQ(current(), 0u);
}

TEST_F(SmcScenario, PowerNoticesAreAcknowledgedAndKindThreeParksTheLines) {
  Connect();
  Ready();
  const auto acknowledgements = [&] {
    unsigned count = 0;
    for (const SmcPeer::Request& request : aop.smc().requests()) {
      if (request.type == smc::report_type::kAcknowledgement && request.write &&
          request.key == smc::KeyCode("okgo") && request.value.empty())
        ++count;
    }
    return count;
  };
  GpioController& gpio = aop.peripherals().gpio(0);
  const uint32_t hall_pin = gpio.PinRegister(32);
  ASSERT_TRUE(aop.peripherals().power_manager().IsOn(49));
  aop.smc().SendPowerNotice(3, 1);
  aop.smc().SendPowerNotice(2, 0);
  board.RunFor(2ms);
  EXPECT_EQ(acknowledgements(), 2u);
  EXPECT_TRUE(aop.peripherals().power_manager().IsOn(49));
  EXPECT_EQ(gpio.PinRegister(32), hall_pin);

  aop.smc().SendPowerNotice(3, 0);
  board.RunFor(2ms);
  EXPECT_EQ(acknowledgements(), 3u);
  // One configuration for all five, another than the hall sensor's input had.
  EXPECT_NE(gpio.PinRegister(32), hall_pin);
  for (const uint32_t pin : {0, 5, 6, 33}) EXPECT_EQ(gpio.PinRegister(pin), gpio.PinRegister(32));
  EXPECT_FALSE(aop.peripherals().power_manager().IsOn(49));
}

TEST_F(SmcScenario, TheBuiltInBuffersCarryTheLink) {
  smc::LinkRecord record = Record();
  record.transmit_size = record.receive_size = 0;
  ASSERT_EQ(Set(smc::property::kLink, Bytes(record)).status, spu::kOk);
  const AopHost::Reply given = hub().GetProperty("misc", kSmcControl, smc::property::kLink);
  ASSERT_EQ(given.status, spu::kOk);
  ASSERT_EQ(given.payload.size(), sizeof(smc::LinkRecord));
  const smc::LinkRecord buffers = *base::Load<smc::LinkRecord>(given.payload);
  EXPECT_EQ(buffers.transmit_size, 2048u);
  EXPECT_EQ(buffers.receive_size, 2048u);
  EXPECT_EQ(buffers.doorbell_address, 0u);
  aop.smc().Place(buffers.transmit_address, 2048, buffers.receive_address, 2048, kSmcService);
  ASSERT_EQ(Set(smc::property::kStart, Bytes(uint8_t{1})).status, spu::kOk);
  EXPECT_EQ(hub().GetProperty("misc", kSmcControl, smc::property::kLink).status, spu::kError);
  Ready();
  const size_t amplifier = SettleAmplifierHandshake();
  ASSERT_EQ(SetGpio(0, 1).status, spu::kOk);
  board.RunFor(2ms);
  ASSERT_EQ(SentWrites().size(), amplifier + 1);
  EXPECT_EQ(SentWrites().back(), (std::pair<uint32_t, uint32_t>{0x67503036, 0x3000001}));
}

TEST_F(SmcScenario, TheControllerCannotQueueARequestThatHoldsACallback) {
  aop.ConnectSmc();
  const size_t amplifier = SettleAmplifierHandshake();
  // A record whose completion would point anywhere, and one of the hub's own opcodes.
  std::vector<std::byte> record(40, std::byte{0x41});
  aop.smc().SendRequest(kQueueRequest, record);
  aop.smc().SendRequest(275, record);
  board.RunFor(2ms);
  EXPECT_EQ(aop.smc().hub_replies(), (std::vector<uint32_t>{spu::kBadArgument, spu::kBadArgument}));
  EXPECT_EQ(SentWrites().size(), amplifier);
}

}  // namespace
}  // namespace rig
