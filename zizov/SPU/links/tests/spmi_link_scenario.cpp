// The hub's SPMI links as their peers see them: the host's raw requests to the modem and the
// modem's replies, the windows of a long message, the modem's echo requests and bad messages, and
// the Bluetooth radio's messages.
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/spmi_links.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

namespace wire = spu::wire::spmi_link;
using testing::ElementsAre;

constexpr uint32_t kBaseband = 3;  // On "misc".
constexpr uint16_t kRequest = 0, kReadReply = 33;

std::vector<std::byte> Raw(const std::vector<uint8_t>& values) {
  std::vector<std::byte> bytes;
  for (const uint8_t value : values) bytes.push_back(std::byte{value});
  return bytes;
}

class SpmiLinkScenario : public HubScenario {
 protected:
  /// The loader says that the modem is there.
  void SetUp() override {
    aop.coprocessor().loader().Patch("bbOn", 1);
    HubScenario::SetUp();
  }
  BasebandModem& modem() { return aop.modem(); }
  AopHost::Reply Call(uint16_t opcode, const std::vector<uint8_t>& input = {}) {
    return hub().Call("misc", kBaseband, opcode, Raw(input));
  }
  void AwaitReceived(size_t count) {
    board.RunUntil([&] { return modem().received().size() >= count; }, 100ms, "the modem");
  }
};

TEST_F(SpmiLinkScenario, AHostRequestReachesTheModemAndItsReplyIsReadOnce) {
  modem().set_handler([](const BasebandModem::Message& request) {
    std::vector<uint8_t> reply(request.payload.rbegin(), request.payload.rend());
    return std::optional(reply);
  });
  EXPECT_EQ(Call(kReadReply).status, spu::kNotReady) << "nothing has come yet";
  ASSERT_EQ(Call(kRequest, {1, 2, 3}).status, spu::kOk);
  AwaitReceived(1);
  const BasebandModem::Message& request = modem().received()[0];
  EXPECT_EQ(request.type, wire::baseband_type::kRequest);
  EXPECT_EQ(request.sequence, 1);
  EXPECT_THAT(request.payload, ElementsAre(1, 2, 3));
  EXPECT_EQ(modem().bad_messages(), 0u) << "header, length and CRC as the modem checks them";
  board.RunFor(5ms);
  EXPECT_THAT(modem().register_zero(),
              ElementsAre(wire::kLinkActive, wire::kWindowFull, wire::kLinkIdle));

  const AopHost::Reply reply = Call(kReadReply);
  EXPECT_EQ(reply.status, spu::kOk);
  EXPECT_EQ(reply.payload, Raw({3, 2, 1}));
  EXPECT_EQ(Call(kReadReply).status, spu::kNotReady) << "read once";
  EXPECT_EQ(Call(kRequest, std::vector<uint8_t>(243)).status, spu::kBadArgument);
}

TEST_F(SpmiLinkScenario, ALongMessageGoesOutInWindowsOfSixtyFourBytes) {
  // 140 bytes of payload make a message of 150.
  ASSERT_EQ(Call(kRequest, std::vector<uint8_t>(140, 0x5A)).status, spu::kOk);
  // Sent while the first is still on its way: it waits in the endpoint's store.
  ASSERT_EQ(Call(kRequest, {9}).status, spu::kOk);
  AwaitReceived(2);
  EXPECT_THAT(modem().window_sizes(), ElementsAre(64, 64, 22, 11));
  EXPECT_EQ(modem().received()[0].payload, std::vector<uint8_t>(140, 0x5A));
  EXPECT_EQ(modem().received()[1].sequence, 2);
  EXPECT_THAT(modem().received()[1].payload, ElementsAre(9));
}

/// The modem does not acknowledge while it is busy; the hub logs that and carries on.
TEST_F(SpmiLinkScenario, AMissingAcknowledgementIsIgnored) {
  aop.buses().spmi().RefuseNext(1);
  ASSERT_EQ(Call(kRequest, {4}).status, spu::kOk);
  AwaitReceived(1);
  EXPECT_THAT(modem().received()[0].payload, ElementsAre(4));
  aop.host().syslog().AwaitLine("ignoring NAK on reg 0 write to ID 0xd");
}

TEST_F(SpmiLinkScenario, TheModemsEchoRequestsAreAnsweredWithTheirBytesInverted) {
  modem().Send(wire::baseband_type::kRequest, {1, 2});
  AwaitReceived(1);
  EXPECT_EQ(modem().received()[0].type, wire::baseband_type::kReply);
  EXPECT_THAT(modem().received()[0].payload, ElementsAre(0, 0, 0, 0, 0xFE, 0xFD));

  // A message split over two windows, then two in one window.
  modem().Send(wire::baseband_type::kRequest, std::vector<uint8_t>(80, 0x0F), 0, false, 48);
  AwaitReceived(2);
  EXPECT_EQ(modem().received()[1].payload.size(), 84u);
}

/// The modem configures the motion service's link, and then hears of its motion state.
TEST_F(SpmiLinkScenario, TheModemAndTheMotionServiceTalkThroughTheHub) {
  constexpr uint32_t kMotion = 0x10000017;  // "tza" on its endpoint.
  constexpr uint16_t kMotionCommand = 32;
  modem().Send(wire::baseband_type::kServiceRequest, {'@', 3, 0});
  AwaitReceived(1);
  const BasebandModem::Message& answer = modem().received()[0];
  EXPECT_EQ(answer.type, wire::baseband_type::kServiceReply);
  EXPECT_THAT(answer.payload, ElementsAre(0, 0, 0, 0, '@')) << "status 0, then '@'";

  // The host overrides the motion state with 2: the coexistence pins and an "A" message say so.
  ASSERT_EQ(hub().Call("tza", kMotion, kMotionCommand, Raw({2, 1, 2})).status, spu::kOk);
  board.RunUntil(
      [&] {
        for (const BasebandModem::Message& message : modem().received()) {
          if (message.type == wire::baseband_type::kEvent && message.payload.size() == 12 &&
              message.payload[10] == 'A' && message.payload[11] == 2)
            return true;
        }
        return false;
      },
      100ms, "the motion state's message");
  EXPECT_FALSE(aop.peripherals().gpio(0).wire(25).level());
  EXPECT_TRUE(aop.peripherals().gpio(0).wire(26).level());
  EXPECT_EQ(modem().bad_messages(), 0u);
}

TEST_F(SpmiLinkScenario, ABadMessageFromTheModemIsDroppedAndTheNextIsTaken) {
  modem().Send(wire::baseband_type::kRequest, {7}, 0, /*spoil_crc=*/true);
  board.RunFor(20ms);
  EXPECT_TRUE(modem().received().empty()) << "no answer to a message with a bad CRC";
  // A length field below the header and CRC is no message either.
  modem().SendRaw({'P', 'E', 'L', 0, 8, 0, 0, 1});
  board.RunFor(20ms);
  EXPECT_TRUE(modem().received().empty());

  modem().Send(wire::baseband_type::kRequest, {7});
  AwaitReceived(1);
  EXPECT_THAT(modem().received()[0].payload, ElementsAre(0, 0, 0, 0, 0xF8));
}

/// A message whose rest does not come within the receive time-out of 100 ms is dropped; before
/// it, the next window's bytes still belong to it.
TEST_F(SpmiLinkScenario, AMessageCutShortIsDroppedAfterTheReceiveTimeout) {
  // The header announces 20 bytes; only its 8 come.
  const std::vector<uint8_t> header_only = {'P', 'E', 'L', 0, 20, 0, 0, 1};
  modem().SendRaw(header_only);
  board.RunFor(50ms);
  modem().Send(wire::baseband_type::kRequest, {7});
  board.RunFor(30ms);
  EXPECT_TRUE(modem().received().empty()) << "within 100 ms the bytes continue the cut message";

  board.RunFor(50ms);  // Past the time-out: the next message starts afresh.
  modem().Send(wire::baseband_type::kRequest, {7});
  AwaitReceived(1);
  EXPECT_THAT(modem().received()[0].payload, ElementsAre(0, 0, 0, 0, 0xF8));
}

TEST_F(SpmiLinkScenario, TheRadiosMessagesAreTakenUpToSixtyBytes) {
  BluetoothRadio& radio = aop.bluetooth();
  radio.Send(1, std::vector<uint8_t>(60, 3));
  board.RunUntil([&] { return radio.taken() == 1; }, 50ms, "the radio's message");
  // 61 bytes make a message of 64: refused, never acknowledged.
  radio.SendWithLength(61, std::vector<uint8_t>(61, 4));
  board.RunFor(30ms);
  EXPECT_EQ(radio.taken(), 1u);
  board.RunFor(30ms);
  radio.Send(2, {5});
  board.RunUntil([&] { return radio.taken() == 2; }, 50ms, "the next message");
}

}  // namespace
}  // namespace rig
