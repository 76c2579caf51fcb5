// The chip's events and answers as the host sees them come back, here fed in as emulated chip
// packets; the Bluetooth link's dump and copy to the host; the slot schedule that a chip event lets
// a point-to-share initiator send; and a time sync that the chip stops answering.
#include <cstring>

#include "zizov/ranging/supervisor/tests/supervisor_fixture.h"

namespace rig {
namespace {

constexpr uint16_t kTicket = 0x51;
constexpr size_t kRecordAt = 16;  ///< Where the chip message starts in a 128-byte message record.

class ChipEventScenario : public SupervisorScenario {
 protected:
  /// A running chip in the supervisor's charge with one P2P job, whose task is session 0.
  void Prepare() {
    BootChip();
    TakeCharge();
    ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                      Bytes(Request(kTicket, sv::job_type::kP2P, 0, 17, 16)))
                  .status,
              spu::kOk);
    board.RunFor(20ms);
    (void)TakeEvents();
  }

  /// A chip message: its header for `id` of `message_class`, then `length - 4` patterned bytes.
  static std::vector<std::byte> Message(uint16_t message_class, uint16_t id, size_t length) {
    std::vector<std::byte> message(length);
    for (size_t i = 4; i < length; ++i) message[i] = std::byte{static_cast<uint8_t>(0x30 + i)};
    const base::Le<uint16_t> header(sv::ChipHeader(message_class, id));
    std::memcpy(message.data(), &header, sizeof(header));
    return message;
  }
  static void Put16(std::vector<std::byte>& message, size_t at, uint16_t value) {
    const base::Le<uint16_t> le(value);
    std::memcpy(message.data() + at, &le, sizeof(le));
  }

  /// Command 42 carrying `message` as kind `kind`.
  AopHost::Reply Emulate(uint8_t kind, std::span<const std::byte> message) {
    std::vector<std::byte> packet(133);
    packet[0] = std::byte{kind};
    std::memcpy(packet.data() + 1, message.data(), std::min<size_t>(message.size(), 132));
    return Command(sv::command::kEmulatedChipPacket, packet);
  }

  /// The 128-byte message record that the supervisor builds around a chip message.
  static std::vector<std::byte> Record(std::span<const std::byte> message) {
    std::vector<std::byte> record(128);
    std::memcpy(record.data() + kRecordAt, message.data(), std::min<size_t>(message.size(), 112));
    return record;
  }
  static std::vector<std::byte> Slice(const std::vector<std::byte>& bytes, size_t at,
                                      size_t length) {
    return {bytes.begin() + at, bytes.begin() + at + length};
  }
  void ExpectNoNotification() {
    for (const Event& event : TakeEvents())
      EXPECT_NE(event.kind, sv::event_kind::kNotification)
          << U16(event.payload, 4) << " " << U64(event.payload, 8) << " " << U64(event.payload, 16);
  }
  void ExpectNotification(const sv::Notification& wanted) {
    const Event event = AwaitEvent(sv::event_kind::kNotification);
    EXPECT_EQ(Slice(event.payload, 4, sizeof(wanted)), Bytes(wanted));
  }
};

TEST_F(ChipEventScenario, ChipEventsReachTheHostInTheirOwnReports) {
  Prepare();
  // Copies of the whole record with the time of receipt behind it.
  for (const auto [id, kind] : {std::pair<uint16_t, uint32_t>{0x205, sv::event_kind::kChipEventA},
                                {0x209, sv::event_kind::kChipEventB}}) {
    const auto message = Message(sv::kClassEvent, id, 112);
    const Time sent = board.now();
    ASSERT_EQ(Emulate(1, message).status, spu::kOk);
    const Event event = AwaitEvent(kind);
    EXPECT_EQ(Slice(event.payload, 4, 128), Record(message)) << kind;
    const double sent_us = std::chrono::duration<double, std::micro>(sent).count();
    EXPECT_NEAR(static_cast<double>(U64(event.payload, 132)), sent_us, 1000) << kind;
  }

  // Reports of a session carry its ticket: the debug record in 112 bytes, angle-of-arrival data
  // whole, time-of-arrival data in 64; each finds the session where the chip puts it.
  struct Case {
    uint16_t id;
    size_t session_at;
    uint32_t kind;
    size_t copied;
  };
  for (const Case c : {Case{0x204, 4, sv::event_kind::kResultDebug, 112},
                       Case{0x20E, 5, sv::event_kind::kAngleData, 128},
                       Case{0x20F, 5, sv::event_kind::kArrivalData, 64}}) {
    auto message = Message(sv::kClassEvent, c.id, 112);
    Put16(message, c.session_at, 0);
    ASSERT_EQ(Emulate(1, message).status, spu::kOk);
    const Event event = AwaitEvent(c.kind);
    EXPECT_EQ(U16(event.payload, 4), kTicket) << c.kind;
    EXPECT_EQ(Slice(event.payload, 6, c.copied), Slice(Record(message), 0, c.copied)) << c.kind;
    EXPECT_EQ(Slice(event.payload, 6 + c.copied, 146 - 6 - c.copied),
              std::vector<std::byte>(146 - 6 - c.copied))
        << c.kind;

    // A session that no task holds: the event is not delivered.
    Put16(message, c.session_at, 9);
    ASSERT_EQ(Emulate(1, message).status, spu::kOk);
    ExpectNotification({.code = 6, .value1 = c.id, .value2 = spu::kNotFound});
  }

  // A P2P timestamp is a range result of the second variant: the job reports it as kind 224.
  auto timestamp = Message(sv::kClassEvent, 0x20C, 112);
  Put16(timestamp, 4, 0);
  Put16(timestamp, 6, 0);
  ASSERT_EQ(Emulate(1, timestamp).status, spu::kOk);
  const Event result = AwaitEvent(sv::event_kind::kRangeResult);
  EXPECT_EQ(U32(result.payload, 4), 1u);
  EXPECT_EQ(U16(result.payload, 8), kTicket);
  EXPECT_EQ(Slice(result.payload, 18, 128), Record(timestamp));

  // The initiator's chip event with no point-to-share initiator to take it.
  ASSERT_EQ(Emulate(1, Message(sv::kClassEvent, 0x208, 16)).status, spu::kOk);
  ExpectNotification({.code = 6, .value1 = 0x208, .value2 = spu::kNotFound});
}

TEST_F(ChipEventScenario, EmulatedResponsesAndPairsAreHandledAsTheChipsOwn) {
  Prepare();
  const auto hello = Message(sv::kClassResponse, 0, 24);
  ASSERT_EQ(Emulate(0, hello).status, spu::kOk);
  EXPECT_EQ(Slice(AwaitEvent(sv::event_kind::kHelloResponse).payload, 4, 128), Record(hello));

  auto sleep = Message(sv::kClassResponse, 6, 24);
  Put16(sleep, 4, 3);
  ASSERT_EQ(Emulate(0, sleep).status, spu::kOk);
  ExpectNotification({.code = 5, .detail = 11, .value1 = 6, .value2 = 3});

  ASSERT_EQ(Emulate(0, Message(sv::kClassResponse, 7, 24)).status, spu::kOk);
  ExpectNotification({.code = 5, .value1 = 7});

  // A session response for a session without task.
  auto start = Message(sv::kClassResponse, 17, 24);
  Put16(start, 4, 0);
  Put16(start, 6, 30);
  ASSERT_EQ(Emulate(0, start).status, spu::kOk);
  ExpectNotification({.code = 5, .detail = 10, .value1 = 17});

  // A pair and an unknown kind are taken quietly.
  ASSERT_EQ(Emulate(2, std::vector<std::byte>(16)).status, spu::kOk);
  ASSERT_EQ(Emulate(3, hello).status, spu::kOk);
  board.RunFor(20ms);
  ExpectNoNotification();
}

TEST_F(ChipEventScenario, APassthroughReachesTheChipAsSentUpToAWholePacket) {
  Prepare();
  std::vector<std::byte> command = Message(sv::kClassCommand, 0x2A, 48);
  EXPECT_EQ(Command(sv::command::kPassthrough, command).status, spu::kOk);
  command.push_back(std::byte{0});
  EXPECT_EQ(Command(sv::command::kPassthrough, command).status, spu::kBadArgument);
  board.RunFor(50ms);
  const std::vector<RangingChip::Packet> sent = ChipCommands(0x2A);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Slice(command, 0, 48));
}

TEST_F(ChipEventScenario, TheBluetoothLinkIsDumpedAndCopiedWithoutBeingProcessed) {
  BootChip();
  TakeCharge();
  ASSERT_EQ(Set(sv::property::kSpmiSettings, Bytes(base::Le<uint16_t>(6))).status, spu::kOk);
  const auto [clock, offset] = bluetooth.Clock(board.now());
  bluetooth.SendClock();
  const Event copy = AwaitEvent(sv::event_kind::kSpmiCopy);
  EXPECT_EQ(std::to_integer<uint8_t>(copy.payload[4]), sv::spmi_message::kClock);
  EXPECT_EQ(U16(copy.payload, 4 + 3), offset);
  EXPECT_EQ(U32(copy.payload, 4 + 5), clock);
  EXPECT_EQ(Slice(copy.payload, 4 + 9, 64 - 9), std::vector<std::byte>(64 - 9));
  EXPECT_EQ(U64(copy.payload, 4 + 64), 9u);

  char line[64];
  std::snprintf(line, sizeof(line), "00000000: 01 %02x %02x %02x %02x %02x %02x %02x %02x ",
                std::to_integer<unsigned>(copy.payload[5]),
                std::to_integer<unsigned>(copy.payload[6]), offset & 0xFF, offset >> 8,
                clock & 0xFF, (clock >> 8) & 0xFF, (clock >> 16) & 0xFF, clock >> 24);
  board.RunFor(50ms);
  EXPECT_TRUE(aop.host().syslog().Contains("(size=9) =="));
  EXPECT_TRUE(aop.host().syslog().Contains(line)) << line;

  // Processing is off: the clock arms no silence timer. Once on, 3 s of silence are reported.
  const auto Silences = [&] {
    size_t count = 0;
    for (const Event& event : TakeEvents())
      if (event.kind == sv::event_kind::kNotification && U16(event.payload, 4) == 22) ++count;
    return count;
  };
  RunCheckingIn(3500ms);
  EXPECT_EQ(Silences(), 0u);
  ASSERT_EQ(Set(sv::property::kSpmiSettings, Bytes(base::Le<uint16_t>(7))).status, spu::kOk);
  bluetooth.SendClock();
  RunCheckingIn(2900ms);
  EXPECT_EQ(Silences(), 0u);
  RunCheckingIn(300ms);
  EXPECT_EQ(Silences(), 1u);
}

TEST_F(ChipEventScenario, AnInitiatorSchedulesOneSlotForEachChipEventThatAllowsIt) {
  chip().set_drift_ppm(50);
  BootChip();
  TakeCharge();
  for (int pair = 0; pair < 2; ++pair) {
    bluetooth.SendClock();
    sessions.SendPairingEvent();
    RunCheckingIn(1100ms);
  }
  ASSERT_EQ(Set(sv::property::kSpmiSettings, Bytes(base::Le<uint16_t>(1))).status, spu::kOk);
  ASSERT_EQ(Command(sv::command::kNewServiceRequest,
                    Bytes(Request(kTicket, sv::job_type::kPointToShare,
                                  sv::trigger_event::kP2SInitiator, 20, 16)))
                .status,
            spu::kOk);
  const std::vector<uint8_t> element{7, 0xFF, 0xFF, 0xFF, 15, 2, 0x01, 53};
  const auto Slots = [&] {
    std::vector<RangingChip::Packet> slots;
    for (RangingChip::Packet& command : ChipCommands(0x14))
      if (command.size() == 14) slots.push_back(std::move(command));
    return slots;
  };
  bluetooth.SendAdvertisement(false, 0xA1A2A3A4A5A6, element, 37);
  RunCheckingIn(100ms);
  ASSERT_EQ(sessions.starts().size(), 1u);
  const uint16_t session = sessions.starts()[0].session;
  bluetooth.SendAdvertisement(false, 0xA1A2A3A4A5A6, element, 37);
  RunCheckingIn(50ms);
  EXPECT_TRUE(Slots().empty()) << "no chip event has allowed a slot yet";

  auto allow = Message(sv::kClassEvent, 0x208, 16);
  ASSERT_EQ(Emulate(1, allow).status, spu::kOk);
  const Time advertised = board.now();
  bluetooth.SendAdvertisement(false, 0xA1A2A3A4A5A6, element, 38);
  RunCheckingIn(50ms);
  bluetooth.SendAdvertisement(false, 0xA1A2A3A4A5A6, element, 38);
  RunCheckingIn(50ms);
  const std::vector<RangingChip::Packet> slots = Slots();
  ASSERT_EQ(slots.size(), 1u) << "one slot for one chip event";
  EXPECT_EQ(U16(slots[0], 4), session);
  // The advertisement's time on the chip's clock, 20 ms on; 4 µs is 154 chip ticks.
  const double wanted = static_cast<double>(chip().ChipTime(advertised)) + 768'000;
  EXPECT_NEAR(static_cast<double>(U64(slots[0], 6)), wanted, 154);
  for (const Event& event : TakeEvents())
    if (event.kind == sv::event_kind::kNotification) EXPECT_NE(U16(event.payload, 4), 14u);
}

TEST_F(ChipEventScenario, ASecondMissedTimeSyncIsReportedOnce) {
  BootChip();
  TakeCharge();
  RunCheckingIn(2500ms);
  (void)TakeEvents();
  chip().set_sync_silent(true);
  RunCheckingIn(5s);
  size_t missed = 0;
  for (const Event& event : TakeEvents())
    if (event.kind == sv::event_kind::kNotification && U16(event.payload, 4) == 3) ++missed;
  EXPECT_EQ(missed, 1u);
  EXPECT_TRUE(aop.host().syslog().Contains("Missed timeSync. Counter: 1"));
}

}  // namespace
}  // namespace rig
