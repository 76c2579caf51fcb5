// The camera links as the host places them and the camera (played here) uses them: ring
// placement and its refusals, streaming, a ping and its reply, and the statistics.
#include <cstring>
#include <utility>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/hosts/aop/host_ring.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

namespace link = spu::camera_link;

// Plays both the host and the camera against the hub's camera links. The host side sets properties
// and sends pings to the link control service on "misc"; the camera side reads the outbound ring,
// writes its answer to the inbound ring and raises the interrupt line. A link has to be given
// rings before it can stream, and has to stream before it can be pinged, and the tests follow that
// order or break it on purpose.
constexpr uint32_t kLinkControl = 1;  // "tilvarcontrol" on "misc".
// Serves both as the key on the motion link's ring records and as the first word of a request to
// the app's forwarder.
constexpr uint32_t kMotionLinkIndex = link::key::kMotion;
constexpr uint32_t kRingSize = 0x4000;
constexpr uint32_t kDoorbellOffset = 0x40, kDoorbellValue = 0x5A;
constexpr uint32_t kInterruptLine = 21;

class CameraLinkScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    // Allocated after the base fixture is up, as the memory comes from its host.
    outbound = aop.host().Allocate(kRingSize);
    inbound = aop.host().Allocate(kRingSize);
  }

  // A configuration that the hub accepts. The refusal tests change one thing in it, so a refusal
  // can only come from that.
  link::IspRingConfig Config(uint32_t which = 0) const {
    link::IspRingConfig config{};
    config.link = which;
    config.doorbell_address = 0x2'2B44'C000 + kDoorbellOffset;
    config.doorbell_value = kDoorbellValue;
    config.outbound_address = outbound.address;
    config.outbound_size = kRingSize;
    config.interrupt = kInterruptLine;
    config.inbound_address = inbound.address;
    config.inbound_size = kRingSize;
    return config;
  }
  AopHost::Reply Set(uint32_t property, const std::vector<std::byte>& value) {
    return hub().SetProperty("misc", kLinkControl, property, value);
  }
  // The assertion leaves only this helper: a failure marks the test as failed, but its body goes
  // on.
  void Stream(bool on, uint32_t which = 0) {
    const link::LinkValue value{which, on};
    ASSERT_EQ(Set(link::property::kStreaming, Bytes(value)).status, spu::kOk);
  }
  /// The camera's side: answers the hub's ping on the link's inbound ring and rings the hub.
  void AnswerPing(const HostRing::Record& request, std::string_view data,
                  uint32_t key = kMotionLinkIndex) {
    // The report header follows a 16-byte message header, in the request as in the reply built
    // below.
    const SPUReportHeader asked = *base::Load<SPUReportHeader>(request.payload, 16);
    std::vector<std::byte> message(16 + sizeof(SPUReportHeader));
    message[0] = std::byte{SPUMessageHeader::kFormat};
    SPUReportHeader header;
    // Counts the four zero bytes ahead of the data as well: "pong" gives 8.
    header.length = static_cast<uint32_t>(4 + data.size());
    header.flags = 2 << 4;
    header.type = link::type::kPingReply;
    // Carried back from the request, so that the reply names the ping it answers.
    header.argument = asked.argument;
    header.timestamp = 123456;
    std::memcpy(message.data() + 16, &header, sizeof header);
    // Appends the four zero bytes; it must come before the data, which is pushed behind them.
    message.resize(message.size() + 4);
    for (const std::byte b : Bytes(data)) message.push_back(b);
    HostRing ring(inbound.bytes);
    ASSERT_TRUE(ring.Write(message, key));
    // Raised after the write, so the record is already in the ring when the hub looks.
    aop.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(kInterruptLine));
  }

  // Directions are the hub's: it writes here and the camera reads.
  HostBuffer outbound;
  HostBuffer inbound;
};

// The steps share one hub and build on each other: each refusal must leave the link unplaced, or
// the successful placement near the end would fail.
TEST_F(CameraLinkScenario, PlacementRefusesWhatItCannotUse) {
  link::IspRingConfig outside = Config();
  // The doorbells' base plus 0x1000, the first address past their 4 KiB page.
  outside.doorbell_address = 0x2'2B44'D000;
  EXPECT_EQ(Set(link::property::kRings, Bytes(outside)).status, spu::kBadArgument);
  std::vector<std::byte> short_config = Bytes(Config());
  // One byte short is enough to be refused.
  short_config.pop_back();
  EXPECT_EQ(Set(link::property::kRings, short_config).status, spu::kBadArgument);
  link::IspRingConfig beyond = Config();
  beyond.link = 3;
  EXPECT_EQ(Set(link::property::kRings, Bytes(beyond)).status, spu::kBadArgument);
  // Streaming needs the rings.
  const link::LinkValue on{0, 1};
  EXPECT_EQ(Set(link::property::kStreaming, Bytes(on)).status, spu::kNotReady);
  // The value of property 208 is the second word: one word alone is refused.
  EXPECT_EQ(Set(link::property::kStreaming, Bytes(uint32_t{0})).status, spu::kBadArgument);

  // Two empty rings are accepted and place nothing.
  link::IspRingConfig empty = Config();
  empty.outbound_size = empty.inbound_size = 0;
  EXPECT_EQ(Set(link::property::kRings, Bytes(empty)).status, spu::kOk);
  // Still not ready, which shows that the success above placed no rings.
  EXPECT_EQ(Set(link::property::kStreaming, Bytes(on)).status, spu::kNotReady);

  // A link taken out of service, through the app's forwarder, refuses all but being put back.
  const auto set_on_link = [&](uint32_t property, uint32_t value) {
    const uint32_t forward[] = {kMotionLinkIndex, 1, property, value};
    return hub().Call("misc", 0, 39, Bytes(forward)).status;
  };
  ASSERT_EQ(set_on_link(link::property::kDisabled, 1), spu::kOk);
  EXPECT_EQ(Set(link::property::kRings, Bytes(Config())).status, spu::kNotReady);
  ASSERT_EQ(set_on_link(link::property::kDisabled, 0), spu::kOk);

  ASSERT_EQ(Set(link::property::kRings, Bytes(Config())).status, spu::kOk);
  // Even an identical configuration is refused once the rings are placed.
  EXPECT_EQ(Set(link::property::kRings, Bytes(Config())).status, spu::kNotReady);
}

TEST_F(CameraLinkScenario, APingCrossesToTheCameraAndItsReplyIsKept) {
  ASSERT_EQ(Set(link::property::kRings, Bytes(Config())).status, spu::kOk);
  Stream(true);
  // The first byte selects the link and is not passed on. Only "hi" crosses, so the report's
  // length is 4 + 2 = 6.
  const std::vector<std::byte> ping = {std::byte{0}, std::byte{'h'}, std::byte{'i'}};
  EXPECT_EQ(hub().Call("misc", kLinkControl, link::command::kPing, ping).status, spu::kOk);
  // Exactly one ring for one message.
  EXPECT_EQ(aop.peripherals().camera_doorbells().rings(kDoorbellOffset), 1u);
  EXPECT_EQ(aop.peripherals().camera_doorbells().Peek32(kDoorbellOffset), kDoorbellValue);

  HostRing ring(outbound.bytes);
  const std::optional<HostRing::Record> request = ring.Read();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->key, kMotionLinkIndex);
  const SPUReportHeader header = *base::Load<SPUReportHeader>(request->payload, 16);
  EXPECT_EQ(header.type, link::type::kPing);
  EXPECT_EQ(header.report_class(), spu::ReportClass::kRequest);
  EXPECT_EQ(header.length, 6u);  // Four zero bytes, then the host's data.

  // Asked before the camera has answered: the status says so and no stale record comes along.
  const AopHost::Reply early =
      hub().Call("misc", kLinkControl, link::command::kPingRecord, Bytes(uint8_t{0}));
  EXPECT_EQ(early.status, spu::kNotReady);
  EXPECT_TRUE(early.payload.empty());

  AnswerPing(*request, "pong");
  // Gives the hub time to take the interrupt and read the ring before the record is asked for.
  board.RunFor(1ms);
  const AopHost::Reply record =
      hub().Call("misc", kLinkControl, link::command::kPingRecord, Bytes(uint8_t{0}));
  ASSERT_EQ(record.status, spu::kOk);
  const link::PingRecord kept = *base::Load<link::PingRecord>(record.payload);
  EXPECT_EQ(kept.camera_time, 123456u);
  // The data alone, without the four zero bytes that the report's length of 8 includes.
  EXPECT_EQ(kept.length, 4u);
  EXPECT_EQ(std::memcmp(kept.data, "pong", 4), 0);
  // Equal times are allowed, since little simulated time need pass between the two.
  EXPECT_GE(kept.arrived, kept.sent);

  const AopHost::Reply latencies =
      hub().GetProperty("misc", kLinkControl, link::property::kLatency);
  EXPECT_EQ(latencies.payload.size(), 36u);
  EXPECT_EQ(U32(latencies.payload), 1u);  // The ping, on the motion link.
  // Writing the property clears the statistics, so the count read next is 0.
  ASSERT_EQ(Set(link::property::kLatency, Bytes(uint32_t{0})).status, spu::kOk);
  EXPECT_EQ(U32(hub().GetProperty("misc", kLinkControl, link::property::kLatency).payload), 0u);

  Stream(false);
  // The rings are still placed, so the status is offline and not the not-ready of a link without
  // rings.
  EXPECT_EQ(hub().Call("misc", kLinkControl, link::command::kPing, ping).status, spu::kOffline);
}

// The camera writes each link's key as word 2 of its records: the hub's endpoint of the link must
// answer to it, in both directions.
TEST_F(CameraLinkScenario, EachLinkAnswersToTheKeyTheCameraWrites) {
  // The link's number goes into properties and pings, the key into ring records; the two are
  // separate numberings and must not be swapped.
  struct Case {
    link::Link which;
    uint32_t key;
  };
  for (const Case c : {Case{link::Link::kMotion, link::key::kMotion},
                       Case{link::Link::kControl, link::key::kControl},
                       Case{link::Link::kFaceDepth, link::key::kHalvex}}) {
    const uint32_t which = std::to_underlying(c.which);
    SCOPED_TRACE(which);
    // Fresh rings for each link, because the earlier links keep theirs and go on streaming. The
    // doorbell and the interrupt line are the same for all three.
    outbound = aop.host().Allocate(kRingSize);
    inbound = aop.host().Allocate(kRingSize);
    ASSERT_EQ(Set(link::property::kRings, Bytes(Config(which))).status, spu::kOk);
    Stream(true, which);
    const std::vector<std::byte> ping = {std::byte(which), std::byte{'k'}};
    ASSERT_EQ(hub().Call("misc", kLinkControl, link::command::kPing, ping).status, spu::kOk);
    HostRing ring(outbound.bytes);
    const std::optional<HostRing::Record> request = ring.Read();
    ASSERT_TRUE(request.has_value());
    // Checks the outbound direction; the reply below, written with the same key, checks the
    // inbound one.
    EXPECT_EQ(request->key, c.key);

    AnswerPing(*request, "key", c.key);
    board.RunFor(1ms);
    const AopHost::Reply record =
        hub().Call("misc", kLinkControl, link::command::kPingRecord, Bytes(uint8_t(which)));
    ASSERT_EQ(record.status, spu::kOk);
    EXPECT_EQ(base::Load<link::PingRecord>(record.payload)->length, 3u);
  }
}

}  // namespace
}  // namespace rig
