// The hub's model on the camera's links, with the camera's side played here by hand from the
// ring and message layouts: the rings it lays out, the motion samples it writes in both formats
// (with the CRC against the standard check value), the doorbells both ways, and its answers to
// the camera's requests.
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"
#include "rig/hosts/camera/hub_peer.h"
#include "vrn/wire/ring.h"

namespace {

using namespace std::chrono_literals;
using rig::HubPeer;
using Link = HubPeer::Link;

// One ring's whole allocation, header included, so the header's first word is expected to read
// 16,384 − 192 = 16,192.
constexpr uint32_t kRingSize = 16 * 1024;
// The doorbell of link index 0. Each further index adds 0x100, so index 1 gets 0x0D40'0120.
constexpr uint32_t kDoorbell = 0x0D40'0020;

// Copies instead of casting, because the fields need not be aligned: the sample's floats start at
// its offset 10. The caller keeps `at` plus the value's size inside `bytes`, as nothing here
// checks it.
uint32_t Word(std::span<const std::byte> bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}
uint16_t Half(std::span<const std::byte> bytes, size_t at) {
  uint16_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}
float Float(std::span<const std::byte> bytes, size_t at) {
  float value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The tests' fixture: it plays the camera against `hub` through plain host memory. A test calls
// Create for a link before it touches that link's rings, since `places` is zero until then.
class HubModel : public lens_motion::LensMotionScenario {
 protected:
  /// Lays out `link`'s rings in host memory.
  void Create(Link link, uint16_t format = HubPeer::kFormat) {
    auto& place = places[static_cast<unsigned>(link)];
    place = {.to_camera = host.memory().Allocate(kRingSize),
             .from_camera = host.memory().Allocate(kRingSize),
             .size = kRingSize,
             .doorbell = kDoorbell + 0x100 * static_cast<uint32_t>(link),
             .format = format};
    // The place is filled in first, and stays in `places` so that the ring accessors and
    // CameraWrites find the same addresses and doorbell later.
    hub.CreateLink(link, place);
  }
  // The ring the hub writes and the camera reads; RingB is the opposite direction.
  std::span<std::byte> RingA(Link link) {
    return host.memory().Bytes(places[static_cast<unsigned>(link)].to_camera, kRingSize);
  }
  std::span<std::byte> RingB(Link link) {
    return host.memory().Bytes(places[static_cast<unsigned>(link)].from_camera, kRingSize);
  }
  /// The ring's records by hand: each is a 16-byte header and its payload, 64-byte aligned.
  static std::vector<std::vector<std::byte>> Records(std::span<const std::byte> ring,
                                                     std::vector<uint32_t>* words = nullptr) {
    // Returns copies of the payloads. With `words`, three header words a record (first word,
    // length, key) are appended, so record n's start at 3n. The read index is never moved on, so a
    // later call returns the earlier records again with the new ones behind them.
    std::vector<std::vector<std::byte>> records;
    const auto area = ring.subspan(sizeof(vrn::wire::RingHeader));
    // Both indices are byte offsets into the area behind the header. The walk goes straight from
    // one to the other, so it needs the records to lie in one run that has not wrapped.
    uint32_t at = Word(ring, offsetof(vrn::wire::RingHeader, read_index));
    const uint32_t end = Word(ring, offsetof(vrn::wire::RingHeader, write_index));
    while (at != end) {
      const uint32_t length = Word(area, at + 4);
      if (words != nullptr) {
        words->insert(words->end(), {Word(area, at), length, Word(area, at + 8)});
      }
      records.emplace_back(area.begin() + at + 16, area.begin() + at + 16 + length);
      // Rounds header and payload up to the next 64 bytes: a 134-byte message takes 150, so the
      // next record starts 192 further on.
      at += (16 + length + 63) / 64 * 64;
    }
    return records;
  }
  /// Writes a message into ring B as the camera's ring writer does, and rings the hub.
  void CameraWrites(Link link, const std::vector<std::byte>& message, uint32_t key) {
    auto ring = RingB(link);
    auto area = ring.subspan(sizeof(vrn::wire::RingHeader));
    const uint32_t at = Word(ring, offsetof(vrn::wire::RingHeader, write_index));
    // The length counts the message alone, without this header or the padding, which is what a
    // reader needs to find both the payload's end and the next record.
    const uint32_t head[4] = {HubPeer::kRecordTag, static_cast<uint32_t>(message.size()), key, 0};
    std::memcpy(area.data() + at, head, sizeof head);
    std::memcpy(area.data() + at + 16, message.data(), message.size());
    const uint32_t next = at + (16 + static_cast<uint32_t>(message.size()) + 63) / 64 * 64;
    // The index moves after the record is in place, and the doorbell comes last, so a hub that
    // reads the ring on the doorbell finds a complete record.
    std::memcpy(ring.data() + offsetof(vrn::wire::RingHeader, write_index), &next, sizeof next);
    board.bus().Write32(uint64_t{places[static_cast<unsigned>(link)].doorbell} | 0xF000'0000, 0x5A);
  }
  /// A 40-byte header of class `cls`, type, sequence, and the payload.
  static std::vector<std::byte> Message(uint8_t cls, uint16_t type, uint16_t sequence,
                                        std::vector<std::byte> payload) {
    // The vector starts zeroed, so header bytes not set below are 0. The result is 40 bytes longer
    // than the payload: 12 bytes of payload make a 52-byte message.
    std::vector<std::byte> bytes(40);
    bytes[0] = std::byte{2};
    const uint32_t length = static_cast<uint32_t>(payload.size());
    std::memcpy(bytes.data() + 16, &length, 4);
    // The class sits in the upper four bits: class 1 gives 0x10, class 2 gives 0x20.
    bytes[21] = std::byte{static_cast<uint8_t>(cls << 4)};
    std::memcpy(bytes.data() + 22, &type, 2);
    std::memcpy(bytes.data() + 24, &sequence, 2);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  }

  // Declared before `hub`, whose initialiser takes it: members are constructed in the order of
  // their declaration.
  rig::LinkDoorbells doorbells{camera};
  HubPeer hub{camera, doorbells};
  std::array<HubPeer::LinkPlace, HubPeer::kLinks> places{};
};

TEST_F(HubModel, LaysOutBothRingsAndWritesMotionSamplesWithTheLinksKey) {
  Create(Link::kMotion);
  for (const auto ring : {RingA(Link::kMotion), RingB(Link::kMotion)}) {
    EXPECT_EQ(Word(ring, 0), kRingSize - 192);
    // The upper half is the ring's format, 7 here and 6 on a legacy link.
    EXPECT_EQ(Word(ring, 4), 7u << 16 | 6);
  }
  rig::MotionWorld world;
  world.Turn({0, 0, 1}, 90, 30);
  board.RunFor(1s);
  // Checked low first, so that the rise below can only come from the sample.
  EXPECT_FALSE(doorbells.camera_line());
  hub.SendMotionSample(world);
  EXPECT_TRUE(doorbells.camera_line()) << "line 103 rung";
  EXPECT_EQ(doorbells.camera_rings(), 1u);
  board.bus().Write32(rig::LinkDoorbells::kClearWord, 128);
  EXPECT_FALSE(doorbells.camera_line()) << "128 to the clear word drops it";

  std::vector<uint32_t> words;
  const auto records = Records(RingA(Link::kMotion), &words);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(words[0], 0x2050'4F41u) << "tag";
  // The 40-byte message header and the 94-byte sample.
  EXPECT_EQ(words[1], 134u);
  EXPECT_EQ(words[2], 0x1000'0008u) << "word 2: the motion link's key";
  const auto& m = records[0];
  EXPECT_EQ(std::to_integer<int>(m[0]), 2) << "message format";
  EXPECT_EQ(Word(m, 16), 94u);
  EXPECT_EQ(std::to_integer<int>(m[21]), 0) << "class 0";
  EXPECT_EQ(Half(m, 22), 200);
  EXPECT_EQ(Half(m, 24), 1) << "the first sequence";
  // The sample: after 1 s at 30 degrees a second about z, (w, x, y, z) = (cos 15, 0, 0, sin 15).
  const auto sample = std::span(m).subspan(40);
  EXPECT_EQ(std::to_integer<int>(sample[1]), 94);
  // The quaternion lies at offset 10 as x, y, z, w, so w is at 22 and z at 18. A turn of 30
  // degrees enters it as the half angle, 15.
  EXPECT_EQ(Float(sample, 10 + 12), static_cast<float>(std::cos(15.0 * M_PI / 180)));
  EXPECT_EQ(Float(sample, 10 + 8), static_cast<float>(std::sin(15.0 * M_PI / 180)));
  EXPECT_NEAR(Float(sample, 42 + 8), 1.0f, 1e-6) << "1 g on z, face up";
  uint64_t stamp = 0;
  // Eight bytes from offset 2, ending where the quaternion begins.
  std::memcpy(&stamp, sample.data() + 2, sizeof stamp);
  EXPECT_EQ(stamp, 1'000'000u) << "microseconds";
}

TEST_F(HubModel, PeriodicSamplesPauseSkipAndWrap) {
  Create(Link::kMotion);
  rig::MotionWorld world;
  // Two short of the 16-bit wrap, so four samples cross it.
  hub.SetNextSequence(65534);
  hub.SendMotion(world, 5ms);
  board.RunFor(11ms);
  // The expected gaps fit samples at 5 and 10 ms, the one due at 15 held until 27, and one at 32,
  // inside the 33 ms run.
  hub.Pause(12ms);
  board.RunFor(22ms);
  hub.StopMotion();
  // Long enough for four more periods, so the count of four also shows that the stop holds.
  board.RunFor(20ms);
  const std::vector<rig::Time>& sent = hub.motion_sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1] - sent[0], 5ms);
  EXPECT_EQ(sent[2] - sent[1], 17ms) << "held off 12 ms once";
  EXPECT_EQ(sent[3] - sent[2], 5ms);
  std::vector<uint16_t> sequences;
  for (const auto& m : Records(RingA(Link::kMotion))) sequences.push_back(Half(m, 24));
  // Consecutive across the pause: holding a sample off uses up no number.
  EXPECT_EQ(sequences, (std::vector<uint16_t>{65534, 65535, 0, 1}));
}

TEST_F(HubModel, FormatSixSamplesCarryAModbusCrcAndACorruptCopyGoesFirst) {
  const char check[] = "123456789";
  // Nine characters, leaving out the array's terminating zero, which would change the CRC.
  EXPECT_EQ(rig::hub::Crc16Modbus(std::as_bytes(std::span(check, 9))), 0x4B37)
      << "the standard check value";
  Create(Link::kMotion, HubPeer::kLegacyFormat);
  EXPECT_EQ(Word(RingA(Link::kMotion), 4), 6u << 16 | 6);
  rig::MotionWorld world;
  hub.SetNextSequence(255);
  hub.Corrupt(true);
  // Leaves two records, the corrupt copy and then the original, both with sequence 255; the next
  // call adds one with sequence 0.
  hub.SendMotionSample(world);
  hub.SendMotionSample(world);
  std::vector<uint32_t> words;
  const auto records = Records(RingA(Link::kMotion), &words);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(doorbells.camera_rings(), 2u) << "the copy and its original behind one doorbell";
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& m = records[i];
    ASSERT_EQ(m.size(), 104u);
    EXPECT_EQ(words[3 * i], 104u) << "a legacy ring's first word is the length";
    EXPECT_EQ(std::to_integer<int>(m[3]), 200);
    EXPECT_EQ(std::to_integer<int>(m[7]), i < 2 ? 255 : 0) << "8-bit sequence, wrapped";
    // The CRC covers the first 102 bytes and fills the last two. Only record 0, the corrupt copy,
    // may disagree.
    const uint16_t crc = rig::hub::Crc16Modbus(std::span(m).first(102));
    EXPECT_EQ(Half(m, 102) == crc, i != 0) << i;
  }
}

TEST_F(HubModel, AnswersRateAndI2cRequestsAndLogsWhatTheCameraWrote) {
  Create(Link::kMotion);
  Create(Link::kControl);
  hub.AnswerRate(0, std::nullopt, 20ms);
  std::vector<std::byte> rate(12);
  const uint32_t words[3] = {0, 213, 2500};
  std::memcpy(rate.data(), words, sizeof words);
  CameraWrites(Link::kMotion, Message(1, 4, 7, rate), 0x1000'0008);
  // No board time has passed since the write: the hub logs the record within the doorbell write
  // itself.
  ASSERT_EQ(hub.log().size(), 1u);
  const HubPeer::CameraRecord& logged = hub.log()[0];
  EXPECT_EQ(logged.key, 0x1000'0008u);
  EXPECT_EQ(logged.length, 52u);
  EXPECT_EQ(logged.message.type, 4);
  EXPECT_EQ(logged.message.report_class, spu::ReportClass::kRequest);
  EXPECT_EQ(hub.motion_rate(), 2500u);
  // Stops 1 ms short of the 20 ms delay; the next 2 ms carry the run past it.
  board.RunFor(19ms);
  EXPECT_TRUE(Records(RingA(Link::kMotion)).empty()) << "not before its delay";
  board.RunFor(2ms);
  auto replies = Records(RingA(Link::kMotion));
  ASSERT_EQ(replies.size(), 1u);
  // The request's type plus 128: 4 gives 132 here, and below 32 gives 160 and 34 gives 162.
  EXPECT_EQ(Half(replies[0], 22), 132);
  EXPECT_EQ(std::to_integer<int>(replies[0][21]), 0x20) << "class 2";
  EXPECT_EQ(Half(replies[0], 24), 7) << "the request's sequence";
  EXPECT_EQ(Word(replies[0], 40), 0u) << "status";

  // An I2C read of two registers from 0x0104 of 0x29 on the hub's bus 2.
  hub.I2cRegisters(2, 0x29)[0x0104] = 0x5A;
  hub.I2cRegisters(2, 0x29)[0x0105] = 0xC3;
  std::vector<std::byte> read(13);
  // The request after eight zero bytes: bus, device address, register address low byte first, and
  // the number of registers.
  read[8] = std::byte{2};
  read[9] = std::byte{0x29};
  read[10] = std::byte{0x04};
  read[11] = std::byte{0x01};
  read[12] = std::byte{2};
  CameraWrites(Link::kControl, Message(1, 32, 3, read), 0x1000'000A);
  board.RunFor(1ms);
  replies = Records(RingA(Link::kControl));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Half(replies[0], 22), 160);
  // The 40-byte header, four bytes, then the two registers from offset 44.
  ASSERT_EQ(replies[0].size(), 46u);
  EXPECT_EQ(std::to_integer<int>(replies[0][44]), 0x5A);
  EXPECT_EQ(std::to_integer<int>(replies[0][45]), 0xC3);
  EXPECT_EQ(doorbells.hub_rings(places[1].doorbell), 1u);
}

TEST_F(HubModel, AnswersProjectorCommandsWithTheScannerStateAndPingsOnAnyLink) {
  Create(Link::kFaceDepth);
  const spu::camera_link::ScannerState state{.time = 4242, .kind = 1, .detail = 3};
  hub.AnswerHalvex(0, 2ms, state);
  CameraWrites(Link::kFaceDepth, Message(1, 34, 5, std::vector<std::byte>(4)), 0x1000'0009);
  board.RunFor(2ms);
  auto replies = Records(RingA(Link::kFaceDepth));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Half(replies[0], 22), 162);
  EXPECT_EQ(Half(replies[0], 24), 5);
  // Header, status word and the 24-byte scanner state, whose fields are therefore read from 44.
  ASSERT_EQ(replies[0].size(), 40u + 4 + 24);
  EXPECT_EQ(Word(replies[0], 40), 0u);
  EXPECT_EQ(Word(replies[0], 44), 4242u) << "the state's time";
  EXPECT_EQ(std::to_integer<int>(replies[0][44 + 14]), 1) << "detection mode";

  hub.Ping(Link::kFaceDepth);
  replies = Records(RingA(Link::kFaceDepth));
  // The earlier answer is still counted, so the ping is the second record.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(Half(replies[1], 22), 0) << "a ping";
  EXPECT_EQ(std::to_integer<int>(replies[1][21]), 0x10) << "class 1";
  std::vector<uint32_t> words;
  (void)Records(RingA(Link::kFaceDepth), &words);
  // Index 5 is the second record's third word, the ping's key.
  EXPECT_EQ(words[5], 0x1000'0009u) << "the face-depth link's key";
}

}  // namespace
