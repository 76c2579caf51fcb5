// The ranging chip as the host's driver sees it through endpoint 22: the boot walk and the download
// of its three segments, commands and the chip's packets, link errors, the chip log's ring, time
// sync, and a reset of the chip with a second boot.

#include "rig/devices/aop/ranging_chip.h"
#include "rig/hosts/aop/ranging_firmware.h"
#include "vrn/wire/ring.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/imu.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/status.h"
#include "zizov/wire/zerith.h"

namespace rig {
namespace {

namespace wire = spu::wire::zerith;

constexpr std::string_view kEndpoint = "zerith";

/// The segments' sizes: element bytes and element counts. 21 is no multiple of the 16-element
/// chunk.
constexpr std::array<std::pair<uint32_t, uint32_t>, 3> kSegmentShapes{
    {{256, 21}, {64, 16}, {128, 5}}};

uint32_t BootStage(const AopHost::Report& report) { return U32(report.payload); }

std::vector<std::byte> Payload(std::initializer_list<uint8_t> values) {
  std::vector<std::byte> bytes;
  for (const uint8_t value : values) bytes.push_back(std::byte{value});
  return bytes;
}

class ChipBootScenario : public HubScenario {
 protected:
  /// The service's key on its endpoint is the index that its announcement gives.
  void SetUp() override {
    HubScenario::SetUp();
    const std::vector<AopHost::Report> reports = hub().TakeReports(kEndpoint);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].type, spu::report_type::kAnnouncement);
    key_ = reports[0].key;
  }

  RangingChip& chip() { return aop.ranging_chip(); }

  AopHost::Reply Command(uint16_t opcode, std::span<const std::byte> input = {}) {
    return hub().Call(kEndpoint, key_, opcode, input);
  }

  /// Random firmware in host memory, and the download command's three records.
  std::vector<std::byte> PlaceFirmware() {
    RangingFirmware firmware = PlaceRangingFirmware(aop.host(), 7, kSegmentShapes);
    images_ = std::move(firmware.images);
    return firmware.records;
  }

  /// From power-up to the running chip, with the three stage reports on the way.
  void Boot() {
    EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage)), 1u);
    ASSERT_EQ(Command(wire::command::kDownload, PlaceFirmware()).status, spu::kOk);
    EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage)), 2u);
    EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage, 2s)), 3u);
    ASSERT_TRUE(chip().running());
    EXPECT_EQ(chip().segments(), images_) << "each segment exactly, and nothing else";
    EXPECT_EQ(chip().strays(), 0u);
  }

  AopHost::Reply Queue(uint8_t index, std::vector<std::byte> payload, uint16_t timeout_ms = 0) {
    std::vector<std::byte> input =
        Payload({index, static_cast<uint8_t>(timeout_ms), static_cast<uint8_t>(timeout_ms >> 8),
                 static_cast<uint8_t>(payload.size())});
    input.insert(input.end(), payload.begin(), payload.end());
    return Command(wire::command::kQueue, input);
  }

  /// A ring in host memory whose header the host has written, handed to the service.
  HostBuffer PlaceLogRing() {
    const HostBuffer ring = aop.host().Allocate(16 * 1024);
    vrn::wire::RingHeader header{};
    header.data_size = static_cast<uint32_t>(ring.bytes.size() - sizeof(header));
    header.format = vrn::wire::RingFormat::kCurrent;
    std::memcpy(ring.bytes.data(), &header, sizeof(header));
    const wire::LogRing set_up{.address = ring.address, .size = ring.bytes.size()};
    EXPECT_EQ(Command(wire::command::kLogRing, Bytes(set_up)).status, spu::kOk);
    return ring;
  }

  std::vector<std::vector<std::byte>> images_;
  uint32_t key_ = 0;
};

TEST_F(ChipBootScenario, TheChipBootsWithItsThreeSegmentsAndAnswersCommands) {
  EXPECT_EQ(Command(wire::command::kDownload, PlaceFirmware()).status, spu::kUnsupported)
      << "before the chip has asked for its firmware";
  chip().PowerUp();
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage)), 1u);
  // A segment that the link cannot send is refused, and the chip stays where it is.
  std::vector<std::byte> odd = PlaceFirmware();
  odd[offsetof(wire::ZerithFirmwareSegment, element_bytes)] = std::byte{6};
  EXPECT_EQ(Command(wire::command::kDownload, odd).status, spu::kBadArgument);
  // So is one that lies outside the host's memory, or runs off its end.
  for (const uint64_t address : {uint64_t{0x7FF0'0000'0000}, ~uint64_t{0} - 0xFF}) {
    std::vector<std::byte> nowhere = PlaceFirmware();
    std::memcpy(nowhere.data() + sizeof(wire::ZerithFirmwareSegment), &address, sizeof(address));
    EXPECT_EQ(Command(wire::command::kDownload, nowhere).status, spu::kBadArgument) << address;
  }
  EXPECT_EQ(Command(wire::command::kDownload, std::vector<std::byte>(71)).status,
            spu::kBadArgument);
  ASSERT_EQ(Command(wire::command::kDownload, PlaceFirmware()).status, spu::kOk);
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage)), 2u);
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage, 2s)), 3u);
  EXPECT_EQ(chip().segments(), images_) << "each segment exactly, and nothing else";
  EXPECT_EQ(hub().AwaitReport(kEndpoint, wire::report::kNonce).payload, Payload({1}));

  chip().set_handler([](uint8_t, std::span<const std::byte> payload) {
    RangingChip::Packet answer(payload.rbegin(), payload.rend());
    return std::optional(answer);
  });
  ASSERT_EQ(Queue(0, Payload({1, 2, 3})).status, spu::kOk);
  const AopHost::Report response = hub().AwaitReport(kEndpoint, wire::report::kResponse);
  EXPECT_EQ(response.payload, Payload({0, 3, 3, 2, 1})) << "index, length, payload";
  ASSERT_EQ(chip().commands().size(), 1u);
  EXPECT_EQ(chip().commands()[0].second, Payload({1, 2, 3}));
  EXPECT_EQ(chip().bad_commands(), 0u) << "the hub's CRC is the chip's";

  // The chip's information word as properties.
  EXPECT_EQ(hub().GetProperty(kEndpoint, key_, wire::property::kPackage).payload, Payload({2}));
  EXPECT_EQ(hub().GetProperty(kEndpoint, key_, wire::property::kRevision).payload, Payload({0x15}));
  EXPECT_EQ(hub().GetProperty(kEndpoint, key_, wire::property::kVersionLow).payload,
            Payload({0x02, 0x01}));
}

/// The chip's keys wait for a chip that is up; a key of its range that names no register, or a
/// key nobody sets, is refused.
TEST_F(ChipBootScenario, ChipPropertiesNeedTheChipAndNameARegister) {
  EXPECT_EQ(hub().GetProperty(kEndpoint, key_, wire::property::kPackage).status, spu::kNotReady)
      << "boot state 0";
  chip().PowerUp();
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage)), 1u);
  ASSERT_EQ(Command(wire::command::kDownload, PlaceFirmware()).status, spu::kOk);
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage)), 2u);
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage, 2s)), 3u);
  struct Case {
    uint32_t key;
    spu::Status status;
    std::vector<std::byte> payload;
  };
  // Register 2 reads 0x2A00'0315: variant 0x2A, secure bit 9 set, fused bit 10 clear.
  const Case cases[] = {{212, spu::kUnsupported, {}},
                        {wire::property::kVariant, spu::kOk, Payload({0x2A, 0})},
                        {wire::property::kSecure, spu::kOk, Payload({1})},
                        {wire::property::kFused, spu::kOk, Payload({0})},
                        {wire::property::kVersionHigh, spu::kOk, Payload({0x03, 0})},
                        {225, spu::kUnsupported, {}}};
  for (const Case& c : cases) {
    const AopHost::Reply reply = hub().GetProperty(kEndpoint, key_, c.key);
    EXPECT_EQ(reply.status, c.status) << c.key;
    if (c.status == spu::kOk) EXPECT_EQ(reply.payload, c.payload) << c.key;
  }
  EXPECT_EQ(hub().SetProperty(kEndpoint, key_, 212, Payload({1})).status, spu::kNotFound);
  EXPECT_EQ(
      hub().SetProperty(kEndpoint, key_, wire::property::kTestMode, Payload({2, 0, 0, 0})).status,
      spu::kBadArgument);
}

/// The link's module halts and never runs the transfer: the wait ends after 80 ms and the read
/// fails, and the channel, which never started, is stopped cleanly.
TEST_F(ChipBootScenario, ATransferThatNeverRunsFailsAfterEightyMilliseconds) {
  chip().PowerUp();
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage)), 1u);
  aop.buses().scm(spu::board::kImuScm).RaiseError(1);
  board.RunFor(1ms);
  const auto before = board.now();
  EXPECT_EQ(hub().GetProperty(kEndpoint, key_, wire::property::kPackage).status, spu::kError);
  EXPECT_GE(board.now() - before, 80ms);
  EXPECT_LT(board.now() - before, 90ms);
}

TEST_F(ChipBootScenario, ABadPacketIsReportedAndDroppedAndTheLinkGoesOn) {
  chip().PowerUp();
  Boot();
  (void)hub().TakeReports(kEndpoint);
  chip().SendEvent(2, Payload({9, 9}), /*corrupt_crc=*/true);
  const AopHost::Report error = hub().AwaitReport(kEndpoint, wire::report::kLinkError);
  ASSERT_GE(error.payload.size(), 10u);
  EXPECT_EQ(std::to_integer<uint8_t>(error.payload[0]), 5) << "CRC mismatch";
  EXPECT_EQ(std::to_integer<uint8_t>(error.payload[1]), 128);
  EXPECT_EQ(error.payload.size(), 130u) << "the header's length reads 130";

  // The dropped frame shows as the monitor report of the pseudo-index: received, no route, 128.
  const AopHost::Report monitor = hub().AwaitReport(kEndpoint, wire::report::kLinkMonitor);
  ASSERT_EQ(monitor.payload.size(), 3u + 128);
  EXPECT_EQ(std::vector(monitor.payload.begin(), monitor.payload.begin() + 3),
            Payload({0, 0, 128}));
  EXPECT_TRUE(hub().TakeReports(kEndpoint).empty()) << "the bad packet is not delivered";

  chip().SendEvent(2, Payload({4, 5}));
  const AopHost::Report event = hub().AwaitReport(kEndpoint, wire::report::kEvent);
  EXPECT_EQ(event.payload, Payload({2, 2, 4, 5}));
}

/// A frame of 16 bytes and a payload of 4, with the fields given and a good CRC over `length`.
RangingChip::Packet RawFrame(uint8_t index, uint8_t type, uint8_t length, uint8_t response) {
  RangingChip::Packet frame(sizeof(wire::ZerithPacketHeader) + 4, std::byte{0x33});
  const wire::ZerithPacketHeader header{.magic = wire::kMagic,
                                        .index = index,
                                        .type = type,
                                        .length = length,
                                        .sequence = 0,
                                        .crc = 0,
                                        .response = response,
                                        .answered = 0,
                                        .reserved = {}};
  std::memcpy(frame.data(), &header, sizeof(header));
  const uint16_t crc = RangingCrc(std::span(frame).first(std::min<size_t>(length, frame.size())));
  frame[offsetof(wire::ZerithPacketHeader, crc)] = std::byte{static_cast<uint8_t>(crc)};
  frame[offsetof(wire::ZerithPacketHeader, crc) + 1] = std::byte{static_cast<uint8_t>(crc >> 8)};
  return frame;
}

/// Each check of a received frame has its code in report 232, and the frame goes nowhere else.
TEST_F(ChipBootScenario, EachBadFrameIsReportedByItsCode) {
  chip().PowerUp();
  Boot();
  struct Case {
    const char* what;
    RangingChip::Packet frame;
    uint8_t code;
  };
  const Case cases[] = {
      {"length above 128", RawFrame(2, 3, 129, 0), 3},
      {"length below 16", RawFrame(2, 3, 12, 0), 10},
      {"a command from the chip", RawFrame(2, 1, 20, 0), 7},
      {"index 7", RawFrame(7, 3, 20, 0), 8},
      {"an event flagged as a response", RawFrame(2, 3, 20, 1), 4},
  };
  for (const Case& c : cases) {
    (void)hub().TakeReports(kEndpoint);
    chip().SendRaw(c.frame);
    const AopHost::Report error = hub().AwaitReport(kEndpoint, wire::report::kLinkError);
    EXPECT_EQ(std::to_integer<uint8_t>(error.payload[0]), c.code) << c.what;
    EXPECT_EQ(base::Load<base::Le<uint64_t>>(error.payload, 2)->get(), 0u) << c.what;
    board.RunFor(5ms);
    for (const AopHost::Report& report : hub().TakeReports(kEndpoint))
      EXPECT_NE(report.type, wire::report::kEvent) << c.what;
  }
  // The flag error moved the expected sequence on by one: the chip's next packet, its first,
  // shows a gap, with the expected value 1, and is still delivered.
  chip().SendEvent(2, Payload({8}));
  const AopHost::Report gap = hub().AwaitReport(kEndpoint, wire::report::kLinkError);
  EXPECT_EQ(std::to_integer<uint8_t>(gap.payload[0]), 1);
  EXPECT_EQ(base::Load<base::Le<uint64_t>>(gap.payload, 2)->get(), 1u);
  EXPECT_EQ(hub().AwaitReport(kEndpoint, wire::report::kEvent).payload, Payload({2, 1, 8}));
}

/// A response whose command names no usable route goes by the route table: index 1's is 0, so
/// neither the host nor a client hears of it.
TEST_F(ChipBootScenario, AResponseWithoutARouteFollowsTheRouteTable) {
  chip().PowerUp();
  Boot();
  chip().set_handler(
      [](uint8_t, std::span<const std::byte>) { return std::optional(Payload({5})); });
  (void)hub().TakeReports(kEndpoint);
  ASSERT_EQ(Queue(1, Payload({1})).status, spu::kOk);
  aop.host().syslog().AwaitLine("failed setting route override(0) for resp");
  board.RunFor(5ms);
  for (const AopHost::Report& report : hub().TakeReports(kEndpoint))
    EXPECT_NE(report.type, wire::report::kResponse);
  // The response took its command out: the next one goes at once.
  ASSERT_EQ(Queue(2, Payload({2})).status, spu::kOk);
  EXPECT_EQ(hub().AwaitReport(kEndpoint, wire::report::kResponse, 100ms).payload,
            Payload({2, 1, 5}));
}

TEST_F(ChipBootScenario, CommandsAreRefusedByTheirFaultsAndTheFifoHoldsThree) {
  EXPECT_EQ(Queue(0, Payload({1})).status, spu::kNotReady) << "before the chip runs";
  chip().PowerUp();
  Boot();
  chip().set_handler([](uint8_t, std::span<const std::byte>) { return std::nullopt; });
  EXPECT_EQ(Queue(6, {}).status, spu::kNotPermitted);
  EXPECT_EQ(Queue(0, std::vector<std::byte>(49)).status, spu::kNoSpace);
  EXPECT_EQ(Command(wire::command::kQueue, Payload({0, 0, 0, 4, 1})).status, spu::kUnderrun);
  EXPECT_EQ(Command(wire::command::kQueueRouted, Payload({0, 3, 0, 0, 0})).status,
            spu::kUnsupported)
      << "route 3";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Queue(0, Payload({1})).status, spu::kOk);
  EXPECT_EQ(Queue(0, Payload({1})).status, spu::kNoSpace) << "three wait, the one in flight too";
}

/// A response that answers nothing in flight is dropped, and takes no command out of the FIFO.
TEST_F(ChipBootScenario, AnUnsolicitedResponseLeavesTheFifoAlone) {
  chip().PowerUp();
  Boot();
  chip().set_handler([](uint8_t, std::span<const std::byte>) { return std::nullopt; });
  ASSERT_EQ(Queue(0, Payload({1}), 100).status, spu::kOk);
  ASSERT_EQ(Queue(0, Payload({2}), 100).status, spu::kOk);
  // A stale answer to some earlier command.
  std::vector<std::byte> stale(sizeof(wire::ZerithPacketHeader));
  const wire::ZerithPacketHeader header{.magic = wire::kMagic,
                                        .index = 0,
                                        .type = 2,
                                        .length = 16,
                                        .sequence = 0,
                                        .crc = 0,
                                        .response = 1,
                                        .answered = 77,
                                        .reserved = {}};
  std::memcpy(stale.data(), &header, sizeof(header));
  const uint16_t crc = RangingCrc(stale);
  stale[7] = std::byte{static_cast<uint8_t>(crc)};
  stale[8] = std::byte{static_cast<uint8_t>(crc >> 8)};
  chip().SendRaw(stale);
  const AopHost::Report error = hub().AwaitReport(kEndpoint, wire::report::kLinkError);
  EXPECT_EQ(std::to_integer<uint8_t>(error.payload[0]), 6);
  // Both commands still go out, each after the other's time-out.
  board.RunFor(300ms);
  ASSERT_EQ(chip().commands().size(), 2u);
  EXPECT_EQ(chip().commands()[1].second, Payload({2}));
}

TEST_F(ChipBootScenario, TheChipLogReachesTheHostRingInOrder) {
  chip().PowerUp();
  Boot();
  const HostBuffer ring = PlaceLogRing();
  EXPECT_EQ(Command(wire::command::kLogRing, Payload({1, 2})).status, spu::kBadArgument);
  const wire::LogRing all_ones{.address = ring.address, .size = ~uint64_t{0}};
  EXPECT_EQ(Command(wire::command::kLogRing, Bytes(all_ones)).status, spu::kBadArgument);
  ASSERT_EQ(hub().SetProperty(kEndpoint, key_, wire::property::kLogSwitch, Payload({1})).status,
            spu::kOk);

  (void)hub().TakeReports(kEndpoint);
  std::vector<std::byte> sent;
  for (uint8_t i = 0; i < 5; ++i) {
    const std::vector<std::byte> line = Payload({i, 'l', 'o', 'g', uint8_t('0' + i)});
    chip().SendEvent(1, line);
    sent.insert(sent.end(), line.begin(), line.end());
  }
  board.RunFor(20ms);
  EXPECT_TRUE(hub().TakeReports(kEndpoint).empty()) << "log packets are not the host's reports";
  ASSERT_EQ(hub().SetProperty(kEndpoint, key_, wire::property::kLogSwitch, Payload({1})).status,
            spu::kOk);
  HostRing reader(ring.bytes);
  const std::optional<HostRing::Record> record = reader.Read();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->payload, sent);
}

TEST_F(ChipBootScenario, ASyncPulseIsAnsweredWithTheChipsTimeOfItsEnd) {
  chip().PowerUp();
  Boot();
  chip().set_drift_ppm(50);
  ASSERT_EQ(Command(wire::command::kTimeSync).status, spu::kOk);
  EXPECT_EQ(Command(wire::command::kTimeSync).status, spu::kBusy) << "while the pulse runs";
  const AopHost::Report report = hub().AwaitReport(kEndpoint, wire::report::kTimeSync);
  const auto pair = base::Load<wire::TimeSyncPair>(report.payload);
  ASSERT_TRUE(pair.has_value());
  // The chip stamped the rising end; the hub stamped it in its own microseconds.
  const Time end = board.TimeOf(base::ToTicks(base::Micros(pair->hub_time.get())));
  EXPECT_NEAR(static_cast<double>(pair->chip_time.get()), static_cast<double>(chip().ChipTime(end)),
              38.4 * 2);
  EXPECT_EQ(hub().GetProperty(kEndpoint, key_, wire::property::kTimeSync).payload, report.payload);
}

TEST_F(ChipBootScenario, AResetOfTheChipStartsTheBootAgain) {
  chip().PowerUp();
  Boot();
  chip().Reset();
  const AopHost::Report stage = hub().AwaitReport(kEndpoint, wire::report::kBootStage);
  EXPECT_EQ(BootStage(stage), 1u);
  ASSERT_EQ(Command(wire::command::kDownload, PlaceFirmware()).status, spu::kOk);
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage)), 2u);
  EXPECT_EQ(BootStage(hub().AwaitReport(kEndpoint, wire::report::kBootStage, 2s)), 3u);
  EXPECT_EQ(chip().segments(), images_);
  // The frame that showed the reset was a link error; after it, the link runs again from
  // sequence 0 on both sides.
  (void)hub().TakeReports(kEndpoint);
  ASSERT_EQ(Queue(4, Payload({6})).status, spu::kOk);
  EXPECT_EQ(hub().AwaitReport(kEndpoint, wire::report::kResponse).payload, Payload({4, 0}));
  EXPECT_TRUE(std::ranges::none_of(hub().TakeReports(kEndpoint), [](const AopHost::Report& r) {
    return r.type == wire::report::kLinkError;
  })) << "no sequence gap after the reset";
}

/// Command 40 names the response's route; the monitor mask shows both directions of an index.
TEST_F(ChipBootScenario, ARoutedCommandsResponseGoesWhereTheCommandSaid) {
  chip().PowerUp();
  Boot();
  chip().set_handler(
      [](uint8_t, std::span<const std::byte>) { return std::optional(Payload({7})); });
  (void)hub().TakeReports(kEndpoint);
  ASSERT_EQ(
      hub().SetProperty(kEndpoint, key_, wire::property::kMonitorMask, Payload({0x04, 0})).status,
      spu::kOk);
  // Index 2, route 2: inside the hub, where index 2 has no client.
  ASSERT_EQ(Command(wire::command::kQueueRouted, Payload({2, 2, 0, 0, 1, 0xAA})).status, spu::kOk);
  const AopHost::Report sent = hub().AwaitReport(kEndpoint, wire::report::kLinkMonitor);
  EXPECT_EQ(std::to_integer<uint8_t>(sent.payload[0]), 1) << "transmitted";
  EXPECT_EQ(std::to_integer<uint8_t>(sent.payload[2]), 17) << "the packet's length";
  const AopHost::Report received = hub().AwaitReport(kEndpoint, wire::report::kLinkMonitor);
  EXPECT_EQ(std::to_integer<uint8_t>(received.payload[0]), 0);
  board.RunFor(10ms);
  for (const AopHost::Report& report : hub().TakeReports(kEndpoint))
    EXPECT_NE(report.type, wire::report::kResponse) << "not for the host";

  // The route table sends index 2's responses to the host once a command names no route.
  ASSERT_EQ(hub().SetProperty(kEndpoint, key_, wire::property::kRoutes, Payload({2, 1})).status,
            spu::kOk);
  EXPECT_EQ(hub().GetProperty(kEndpoint, key_, wire::property::kRoutes).payload,
            Payload({1, 0, 1, 2, 1, 1}));
  ASSERT_EQ(Queue(2, Payload({0xBB})).status, spu::kOk);
  EXPECT_EQ(hub().AwaitReport(kEndpoint, wire::report::kResponse).payload, Payload({2, 1, 7}));
}

/// A log that reaches the staging buffer's threshold goes to the ring without being asked.
TEST_F(ChipBootScenario, AFullEnoughLogIsFlushedByItself) {
  chip().PowerUp();
  Boot();
  const HostBuffer ring = PlaceLogRing();
  ASSERT_EQ(hub().SetProperty(kEndpoint, key_, wire::property::kLogSwitch, Payload({1})).status,
            spu::kOk);
  // 27 packets of 112 bytes and one of 47 stage 3,071 bytes; 10 more pass the threshold.
  std::vector<std::byte> sent;
  const auto log = [&](size_t length) {
    std::vector<std::byte> line(length);
    for (size_t i = 0; i < length; ++i) line[i] = std::byte{static_cast<uint8_t>(sent.size() + i)};
    chip().SendEvent(1, line);
    sent.insert(sent.end(), line.begin(), line.end());
    board.RunFor(2ms);
  };
  for (int i = 0; i < 27; ++i) log(112);
  log(47);
  HostRing reader(ring.bytes);
  EXPECT_FALSE(reader.Read().has_value()) << "3,071 bytes wait";
  log(10);
  board.RunFor(20ms);
  const std::optional<HostRing::Record> record = reader.Read();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->payload, sent);
}

/// The loader's patch entry keeps the service out: the endpoint has nobody behind it.
class DisabledChipScenario : public ChipBootScenario {
 protected:
  void SetUp() override {
    aop.coprocessor().loader().Patch("disZ", 1);
    HubScenario::SetUp();
  }
};

TEST_F(DisabledChipScenario, ThePatchEntryKeepsTheServiceFromStarting) {
  EXPECT_TRUE(hub().TakeReports(kEndpoint).empty()) << "no announcement";
  chip().PowerUp();
  board.RunFor(50ms);
  EXPECT_TRUE(hub().TakeReports(kEndpoint).empty());
}

/// On a processor whose auxiliary identification has its top bit set, the link is never driven:
/// each transfer is logged and answers zeros, so the powered chip's status reads as boot state 0.
class UndrivenLinkScenario : public Scenario {
 protected:
  AopBoard aop{board, {.imu = true, .aidr = 0x8000'0000}};
};

TEST_F(UndrivenLinkScenario, TransfersAreLoggedAndNothingReachesTheChip) {
  aop.Boot();
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  const std::vector<AopHost::Report> reports = aop.hub().TakeReports(kEndpoint);
  ASSERT_EQ(reports.size(), 1u);
  aop.ranging_chip().PowerUp();
  board.RunFor(10ms);
  EXPECT_EQ(aop.hub().GetProperty(kEndpoint, reports[0].key, wire::property::kPackage).status,
            spu::kNotReady)
      << "the status was never read";
  EXPECT_TRUE(aop.host().syslog().Contains("SpuScm: 8 bytes not transferred"));
  EXPECT_EQ(aop.ranging_chip().strays(), 0u);
}

}  // namespace
}  // namespace rig
