// The camera's side of the always-on link against a hub that writes what it should not: messages
// shorter than their type reads, ring headers, indices and records that make no sense, an I2C
// write longer than the message holds, and a pause longer than the time code's 32 bits. Each
// changes nothing that the message lacks; a corrupt ring is closed until the host sets the
// endpoint up again.
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/hosts/camera/hub_messages.h"
#include "rig/hosts/camera/hub_peer.h"
#include "rig/hosts/camera/link_doorbells.h"
#include "vrn/wire/ring.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/motion_packet.h"

namespace {

using namespace std::chrono_literals;
using Link = rig::HubPeer::Link;
using Bytes = std::vector<std::byte>;
namespace cam = spu::camera_link;

constexpr uint32_t kRingSize = 16 * 1024;
constexpr uint32_t kDoorbell = 0x0D40'0020, kDoorbellValue = 0x5A;
constexpr uint64_t kRefused = 0xFFFF'FFFF;
constexpr uint64_t kNone = ~uint64_t{0};
constexpr char kCorruptLine[] = "corrupt ring at";

/// Steps of "mocount".
enum Count : uint64_t { kReceived = 0, kSkipped = 1, kPacketErrors = 2, kLongest = 4 };

class LinkFaults : public lens_motion::LensMotionScenario {
 public:
  struct Place {
    uint32_t a, b;
  };
  /// Two rings of kRingSize in host memory, laid out by the hub unless `lay_out` is false.
  Place Allocate(Link link, bool lay_out = true) {
    const Place place{host.memory().Allocate(kRingSize), host.memory().Allocate(kRingSize)};
    if (lay_out) {
      hub.CreateLink(link, {.to_camera = place.a,
                            .from_camera = place.b,
                            .size = kRingSize,
                            .doorbell = DoorbellOf(link)});
    }
    return place;
  }
  static uint32_t DoorbellOf(Link link) { return kDoorbell + 0x100 * static_cast<uint32_t>(link); }
  /// The host's 0x4603 as the command processor hands it on: the filter's result.
  uint64_t SetUpRings(Link link, const Place& place) {
    return Step("moring", static_cast<uint64_t>(link) | uint64_t{kRingSize} << 8,
                uint64_t{place.a} << 32 | place.b,
                uint64_t{DoorbellOf(link)} << 32 | kDoorbellValue);
  }
  void SetUpLink(Link link) { ASSERT_EQ(SetUpRings(link, Allocate(link)), 0u); }

  /// A type-200 message of the next sequence number the hub would use.
  Bytes Sample(uint16_t sequence) {
    cam::OISMotionPacket packet{};
    packet.length = cam::OISMotionPacket::kLength;
    packet.attitude[3] = 1.0f;
    packet.timestamp = 12345;
    const auto* bytes = reinterpret_cast<const std::byte*>(&packet);
    return rig::hub::Encode({.type = cam::type::kMotionSample,
                             .report_class = spu::ReportClass::kData,
                             .sequence = sequence,
                             .payload = {bytes, bytes + sizeof packet}});
  }
  /// The word at `offset` of a link's ring, header first.
  uint32_t& RingWord(Link link, bool to_camera, size_t offset) {
    return *reinterpret_cast<uint32_t*>(hub.RingBytes(link, to_camera).data() + offset);
  }
  size_t Count(std::string_view text) {
    size_t n = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) ++n;
    return n;
  }

  rig::LinkDoorbells doorbells{camera};
  rig::HubPeer hub{camera, doorbells};
  rig::MotionWorld world{board.now()};
};

// A short message is read only as far as it goes: too short for what its type reads, it is a
// packet error on the motion endpoint and nothing of what the buffer held before reaches the
// motion service, the sequence check or the hub.
TEST_F(LinkFaults, AMotionMessageShorterThanItsTypeReadsIsAPacketErrorAndNothingMore) {
  Boot();
  SetUpLink(Link::kMotion);
  world.Rest(5s);
  hub.SendMotionSample(world);
  board.RunFor(5ms);
  hub.SendMotionSample(world);
  board.RunFor(5ms);
  ASSERT_EQ(Step("mocount", kPacketErrors), 0u);
  const uint64_t newest = Step("molast", 6);
  // Sequence numbers that would open a gap, had they been taken.
  const uint16_t far = static_cast<uint16_t>(hub.next_sequence() + 7);
  struct Case {
    const char* what;
    std::function<Bytes()> bytes;
  };
  const Case cases[] = {
      {"a header cut at 30 bytes, type and sequence in it",
       [&] {
         Bytes b = Sample(far);
         b.resize(30);
         return b;
       }},
      {"a sample cut at 20 of its 94 bytes",
       [&] {
         Bytes b = Sample(far);
         b.resize(40 + 20);
         return b;
       }},
      {"a sample whose length byte runs past the message",
       [&] {
         Bytes b = Sample(far);
         b[40 + 1] = std::byte{120};
         return b;
       }},
      {"a sample shorter than the shortest layout, its length byte agreeing",
       [&] {
         Bytes b = Sample(far);
         b[40 + 1] = std::byte{20};
         b.resize(40 + 20);
         return b;
       }},
      {"a ping without its whole header",
       [&] {
         Bytes b = rig::hub::Encode({.type = cam::type::kPing});
         b.resize(20);
         return b;
       }},
      {"a rate reply without its status",
       [&] {
         Bytes b = rig::hub::Encode({.type = cam::type::kMotionRateSetReply,
                                     .report_class = spu::ReportClass::kReply,
                                     .sequence = 0xFFFF});
         b.resize(40);
         return b;
       }},
  };
  uint64_t errors = 0, received = Step("mocount", kReceived);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hub.ClearLog();
    hub.SendBytes(Link::kMotion, c.bytes());
    board.RunFor(2ms);
    EXPECT_EQ(Step("mocount", kReceived), ++received);
    EXPECT_EQ(Step("mocount", kPacketErrors), ++errors);
    EXPECT_EQ(Step("molast", 6), newest) << "no record from what the message lacked";
    EXPECT_TRUE(hub.log().empty()) << "nothing written back";
  }
  EXPECT_EQ(Count("Got a short packet here"), std::size(cases));
  hub.SendMotionSample(world);
  board.RunFor(2ms);
  EXPECT_EQ(Step("mocount", kSkipped), 0u) << "the sequence goes on from the last whole sample";
  EXPECT_NE(Step("molast", 6), newest);
}

// A reply too short for its status (or for what follows a status of 0) is not an answer: the
// request waits on and times out, and no flag or state is taken from the bytes it lacks.
TEST_F(LinkFaults, AReplyTooShortForItsStatusIsNoAnswer) {
  Boot();
  SetUpLink(Link::kMotion);
  SetUpLink(Link::kControl);
  SetUpLink(Link::kFaceDepth);
  hub.I2cRegisters(0, 0x33)[0x0F] = 20;
  struct Case {
    const char* what;
    size_t cut;  ///< Bytes of the reply that reach the camera.
    const char* step;
    uint64_t a, b, c;
  };
  const Case cases[] = {
      {"an I2C read's reply of its header alone", 40, "moi2cr", 0x33, 0x0F, 1},
      {"an I2C write's reply with half its status", 42, "moi2cw", 0x33, 0x88, uint64_t{1} << 56},
      {"a report subscription's reply of its header", 40, "mohalvex", 0, 0, 0},
      {"a detection subscription's status 0 without its state", 50, "mohalvex", 2, 0, 0},
      {"a rate get's status 0 without its rate", 44, "morate", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string_view(c.step) == "mohalvex") hub.AnswerHalvex(0, 1ms);
    if (std::string_view(c.step) == "morate") hub.AnswerRate(0, std::nullopt, 1ms);
    hub.BendNextReply([&](Bytes& bytes) { bytes.resize(c.cut); });
    EXPECT_EQ(Step(c.step, c.a, c.b, c.c) & 0xFFFF'FFFF, kRefused) << "timed out";
  }
  EXPECT_EQ(Count("Got an unknown Control packet here type: 16"), 2u);
  EXPECT_EQ(Step("mobrev", 1), kNone) << "no detection-mode state from a reply without one";
  EXPECT_EQ(Step("mocount", kPacketErrors), 1u) << "the rate reply's, on the motion endpoint";
}

// A ping is answered with the whole message its header describes: one that claims more payload
// than came is too short for what its type reads, a packet error on the motion endpoint and an
// unknown message elsewhere, and goes unanswered; whole, on every link, it comes back at its
// length.
TEST_F(LinkFaults, APingShorterThanItsHeaderSaysIsNotAnswered) {
  Boot();
  SetUpLink(Link::kMotion);
  SetUpLink(Link::kControl);
  SetUpLink(Link::kFaceDepth);
  const Bytes data(16, std::byte{0x5C});
  const Bytes whole = rig::hub::Encode({.type = cam::type::kPing, .payload = data});
  ASSERT_EQ(whole.size(), 56u);
  Bytes cut = whole;
  cut.resize(48);  // The header still claims 16 bytes after it.
  const Link links[] = {Link::kMotion, Link::kControl, Link::kFaceDepth};
  for (const Link link : links) {
    SCOPED_TRACE(static_cast<unsigned>(link));
    const uint64_t errors = Step("mocount", kPacketErrors);
    hub.ClearLog();
    hub.SendBytes(link, cut);
    board.RunFor(2ms);
    EXPECT_TRUE(hub.log().empty()) << "a cut ping is not answered";
    EXPECT_EQ(Step("mocount", kPacketErrors), errors + (link == Link::kMotion ? 1 : 0));

    hub.SendBytes(link, whole);
    board.RunFor(2ms);
    ASSERT_EQ(hub.log().size(), 1u);
    EXPECT_EQ(hub.log()[0].link, link);
    EXPECT_EQ(hub.log()[0].length, whole.size());
    EXPECT_EQ(hub.log()[0].message.type, cam::type::kPingReply);
    EXPECT_EQ(hub.log()[0].message.payload, data);
  }
  EXPECT_EQ(Count("Got a short packet here: 48 bytes of type 0"), 1u);
  EXPECT_EQ(Count("Got an unknown Control packet here type: 0"), 1u);
}

// A presence-scan state cut before its end is not stored: its pocket bit never reaches the
// projector's safety.
TEST_F(LinkFaults, APresenceStateCutShortIsNotStored) {
  Boot();
  SetUpLink(Link::kFaceDepth);
  cam::ScannerState state{};
  state.time = 5000;
  state.value = 1u << 4;  // Byte 8 bit 4: in a pocket.
  const auto* bytes = reinterpret_cast<const std::byte*>(&state);
  Bytes message = rig::hub::Encode(
      {.type = cam::type::kScannerState, .payload = {bytes, bytes + sizeof state}});
  message.resize(56);
  hub.SendBytes(Link::kFaceDepth, message);
  board.RunFor(2ms);
  EXPECT_EQ(Step("mobrev", 0), kNone);
  EXPECT_EQ(log().find("pocket state detected"), std::string::npos);
  // Whole, the same state is taken.
  hub.Brevant(state);
  board.RunFor(2ms);
  EXPECT_EQ(Step("mobrev", 0), uint64_t{5000} << 32 | 1u << 4);
}

// The camera reads and writes a ring only inside the length the host mapped, and only once its
// header makes sense: a set-up that meets anything else is refused and leaves the endpoint free.
TEST_F(LinkFaults, ASetUpOverRingsWhoseHeaderMakesNoSenseIsRefused) {
  Boot();
  constexpr size_t kDataSize = offsetof(vrn::wire::RingHeader, data_size);
  constexpr size_t kReadIndex = offsetof(vrn::wire::RingHeader, read_index);
  struct Case {
    const char* what;
    bool to_camera;
    size_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"ring A's data size not a multiple of 64", true, kDataSize, kRingSize - 192 - 32},
      {"ring A's data size past the length the host mapped", true, kDataSize, 2 * kRingSize},
      {"ring A's data size 0", true, kDataSize, 0},
      {"ring B's read index off the record alignment", false, kReadIndex, 100},
      {"ring B's read index past its data", false, kReadIndex, kRingSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Place place = Allocate(Link::kMotion);
    uint32_t& word = RingWord(Link::kMotion, c.to_camera, c.offset);
    const uint32_t laid_out = std::exchange(word, c.value);
    EXPECT_EQ(SetUpRings(Link::kMotion, place), kRefused);
    word = laid_out;
    EXPECT_EQ(SetUpRings(Link::kMotion, place), 0u) << "the endpoint stayed free";
    ASSERT_EQ(Step("moreset"), 0u);
  }
  // Before the hub has laid out its rings the header is all zero.
  const Place place = Allocate(Link::kMotion, false);
  EXPECT_EQ(SetUpRings(Link::kMotion, place), kRefused);
  EXPECT_EQ(Count("rings not laid out"), std::size(cases) + 1);
}

// A corrupt ring is closed at once, with one line and (on the motion endpoint) one packet error:
// nothing more is read from it or written to it, even once its header looks right again, until
// the host resets the link and sets the endpoint up again.
TEST_F(LinkFaults, ACorruptRingIsClosedUntilTheHostSetsItUpAgain) {
  constexpr size_t kDataSize = offsetof(vrn::wire::RingHeader, data_size);
  constexpr size_t kWriteIndex = offsetof(vrn::wire::RingHeader, write_index);
  constexpr size_t kReadIndex = offsetof(vrn::wire::RingHeader, read_index);
  constexpr size_t kRecords = sizeof(vrn::wire::RingHeader);
  struct Case {
    const char* what;
    bool to_camera;
    /// Bends the ring after the hub's next message went in.
    std::function<void(LinkFaults&, uint32_t record)> bend;
  };
  const Case cases[] = {
      {"ring A's write index past its data", true,
       [](LinkFaults& t, uint32_t) {
         t.RingWord(Link::kMotion, true, kWriteIndex) = 2 * kRingSize;
       }},
      {"ring A's data size no longer a multiple of 64", true,
       [](LinkFaults& t, uint32_t) { t.RingWord(Link::kMotion, true, kDataSize) -= 32; }},
      {"a record on ring A longer than what was written", true,
       [](LinkFaults& t, uint32_t record) {
         t.RingWord(Link::kMotion, true, kRecords + record + 4) = 4000;
       }},
      {"ring B's read index past its data", false,
       [](LinkFaults& t, uint32_t) {
         t.RingWord(Link::kMotion, false, kReadIndex) = 2 * kRingSize;
       }},
  };
  Boot();
  world.Rest(60s);
  size_t lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Place place = Allocate(Link::kMotion);
    ASSERT_EQ(SetUpRings(Link::kMotion, place), 0u);
    hub.SendMotionSample(world);
    board.RunFor(5ms);
    const uint64_t received = Step("mocount", kReceived);
    const uint64_t errors = Step("mocount", kPacketErrors);
    const std::span<std::byte> ring = hub.RingBytes(Link::kMotion, c.to_camera);
    const Bytes header(ring.begin(), ring.begin() + kRecords);

    // Ring A is bent under the hub's next sample; ring B under the camera's ping reply.
    hub.ClearLog();
    const uint32_t record = RingWord(Link::kMotion, true, kWriteIndex);
    if (c.to_camera) {
      hub.SendMotionSample(world);
    } else {
      hub.Ping(Link::kMotion);
    }
    c.bend(*this, record);
    board.RunFor(2ms);
    EXPECT_EQ(Count(kCorruptLine), ++lines);
    EXPECT_EQ(Step("mocount", kPacketErrors), errors + 1);
    EXPECT_EQ(Step("mocount", kReceived), received + (c.to_camera ? 0 : 1));
    EXPECT_TRUE(hub.log().empty());

    // Mended, the ring stays closed: neither samples nor ping replies.
    std::ranges::copy(header, ring.begin());
    hub.SendMotionSample(world);
    hub.Ping(Link::kMotion);
    board.RunFor(5ms);
    EXPECT_EQ(Step("mocount", kReceived), received + (c.to_camera ? 0 : 3));
    EXPECT_TRUE(hub.log().empty());
    EXPECT_EQ(Count(kCorruptLine), lines) << "one line a ring";
    EXPECT_EQ(Step("mocount", kPacketErrors), errors + 1) << "one error a ring";

    // Set up again, the endpoint reads and writes as before.
    ASSERT_EQ(Step("moreset"), 0u);
    ASSERT_EQ(SetUpRings(Link::kMotion, place), 0u);
    const uint64_t reopened = Step("mocount", kReceived);
    hub.SendMotionSample(world);
    hub.Ping(Link::kMotion);
    board.RunFor(5ms);
    EXPECT_EQ(Step("mocount", kReceived), reopened + 2);
    ASSERT_EQ(hub.log().size(), 1u);
    EXPECT_EQ(hub.log().back().message.type, cam::type::kPingReply);
    ASSERT_EQ(Step("moreset"), 0u);
  }
}

// The I2C write carries at most 128 data bytes: a longer one is refused before anything is
// written, and 128 go whole.
TEST_F(LinkFaults, AnI2cWriteOfMoreThan128BytesIsRefusedUnwritten) {
  Boot();
  SetUpLink(Link::kControl);
  EXPECT_EQ(Step("lki2cw", 0x33, 0x00, uint64_t{0x10} << 8 | 129), kRefused);
  EXPECT_TRUE(hub.log().empty());
  EXPECT_EQ(Step("lki2cw", 0x33, 0x00, uint64_t{0x10} << 8 | 128), 0u);
  ASSERT_EQ(hub.log().size(), 1u);
  EXPECT_EQ(hub.log().back().length, 181u);
  auto& chip = hub.I2cRegisters(0, 0x33);
  for (uint16_t r = 0; r < 128; ++r) EXPECT_EQ(chip[r], static_cast<uint8_t>(0x10 + r)) << r;
  EXPECT_EQ(chip.count(128), 0u);
}

// A pause longer than the 32 bits of the 6 MHz time code (715.8 s) is a long interval, whatever
// the difference's low 32 bits: here they alone would make 5 ms.
TEST_F(LinkFaults, APauseLongerThanTheTimeCodesLow32BitsIsAnIntervalError) {
  Boot();
  SetUpLink(Link::kMotion);
  world.Rest(800s);
  hub.SendMotionSample(world);
  board.RunFor(5ms);
  hub.SendMotionSample(world);
  board.RunFor(5ms);
  ASSERT_EQ(Step("mocount", kPacketErrors), 0u);
  constexpr auto kWrap = std::chrono::nanoseconds((uint64_t{1} << 32) * 1000 / 6);
  board.RunFor(kWrap);
  const uint64_t errors = Step("mocount", kPacketErrors);  // The no-motion timer's.
  hub.SendMotionSample(world);
  board.RunFor(5ms);
  EXPECT_EQ(Step("mocount", kPacketErrors), errors + 1);
  EXPECT_EQ(Step("mocount", kSkipped), 0u);
  EXPECT_GE(std::bit_cast<float>(static_cast<uint32_t>(Step("mocount", kLongest))), 7.15e8f);
}

}  // namespace
