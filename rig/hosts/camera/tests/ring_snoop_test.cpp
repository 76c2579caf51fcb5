// The ring snoop against rings laid out here by hand from the ring's layout: records in order with
// their words and board time, the wrap marker, the older format, a ring reset behind the cursor,
// a record that makes no sense, and a writer that the snoop never disturbs.
#include "rig/hosts/camera/ring_snoop.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace rig {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kHeader = 192, kDataSize = 1024;

/// One ring's bytes, written as a format-7 (or 6) writer would.
class HandRing {
 public:
  explicit HandRing(uint16_t format = 7) : bytes_(kHeader + kDataSize), format_(format) {
    Set(0, kDataSize);
    Set(4, uint32_t{format} << 16 | 6);
  }
  std::span<std::byte> bytes() { return bytes_; }
  uint32_t write() const { return Get(kHeader - 64); }

  /// A record of `length` bytes filled with `fill` at the write index, or at 0 behind a marker.
  void Write(uint32_t length, uint8_t fill, uint32_t word2 = 0x1000'0008) {
    const uint32_t need = (length + 79) & ~63u;
    uint32_t at = write();
    if (at + need > kDataSize) {
      Header(at, length, word2);  // The marker: the record lies at 0.
      at = 0;
    }
    Header(at, length, word2);
    std::memset(bytes_.data() + kHeader + at + 16, fill, length);
    const uint32_t end = at + need;
    Set(128, end == kDataSize ? 0 : end);
  }
  /// What a ring reset does: indices and area zeroed.
  void Reset() {
    std::memset(bytes_.data() + 64, 0, 4);
    std::memset(bytes_.data() + 128, 0, 4);
    std::memset(bytes_.data() + kHeader, 0, kDataSize);
  }
  void Set(size_t at, uint32_t value) { std::memcpy(bytes_.data() + at, &value, 4); }
  uint32_t Get(size_t at) const {
    uint32_t value;
    std::memcpy(&value, bytes_.data() + at, 4);
    return value;
  }

 private:
  void Header(uint32_t at, uint32_t length, uint32_t word2) {
    const uint32_t words[4] = {format_ == 6 ? length : 0x2050'4F41u, format_ == 6 ? 0 : length,
                               word2, 0};
    std::memcpy(bytes_.data() + kHeader + at, words, sizeof words);
  }

  std::vector<std::byte> bytes_;
  uint16_t format_;
};

class Snoop : public testing::Test {
 protected:
  Board board;
  RingSnoop snoop{board, 100us};
};

TEST_F(Snoop, SeesEachRecordOnceWithItsWordsAndWhenItWasPublished) {
  HandRing ring;
  const RingSnoop::RingId id = snoop.Watch("A", ring.bytes());
  const std::vector<std::byte> before(ring.bytes().begin(), ring.bytes().end());
  board.RunFor(1ms);
  ring.Write(134, 0x11);
  board.RunFor(50us);
  snoop.Look();  // A doorbell: seen at once.
  ring.Write(48, 0x22, 0x1000'000A);
  board.RunFor(1ms);  // No doorbell: seen at the next period.
  const auto records = snoop.RecordsOf(id);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->at, 1050us);
  EXPECT_EQ(records[0]->word0, 0x2050'4F41u);
  EXPECT_EQ(records[0]->word2, 0x1000'0008u);
  EXPECT_EQ(records[0]->payload, std::vector<std::byte>(134, std::byte{0x11}));
  EXPECT_EQ(records[1]->at, 1100us);
  EXPECT_EQ(records[1]->word2, 0x1000'000Au);
  EXPECT_EQ(records[1]->payload.size(), 48u);
  EXPECT_EQ(snoop.errors(), 0u);
  EXPECT_EQ(ring.Get(64), 0u) << "the read index is the reader's alone";
}

TEST_F(Snoop, FollowsTheWrapMarkerAndReadsTheOlderFormat) {
  HandRing ring(6);
  const RingSnoop::RingId id = snoop.Watch("A", ring.bytes());
  for (uint8_t n = 0; n < 5; ++n) ring.Write(134, n);  // 192 bytes each: 960 of 1024.
  snoop.Look();
  ring.Set(64, 512);      // The reader has taken some.
  ring.Write(100, 0x77);  // 128 bytes do not fit behind 960: a marker, and the record at 0.
  snoop.Look();
  const auto records = snoop.RecordsOf(id);
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[5]->format, 6);
  EXPECT_EQ(records[5]->payload, std::vector<std::byte>(100, std::byte{0x77}));
  EXPECT_EQ(records[5]->word2, 0u) << "no words in the older format";
  EXPECT_EQ(ring.write(), 128u);
  EXPECT_EQ(snoop.errors(), 0u);
}

TEST_F(Snoop, StartsAgainAfterAResetAndJumpsOverNonsense) {
  HandRing ring;
  const RingSnoop::RingId id = snoop.Watch("A", ring.bytes());
  for (uint8_t n = 0; n < 4; ++n) ring.Write(134, n);
  snoop.Look();
  ring.Reset();
  ring.Write(20, 0x55);
  snoop.Look();
  auto records = snoop.RecordsOf(id);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[4]->payload.size(), 20u);
  EXPECT_EQ(snoop.errors(), 0u);

  // A record that passes the write index: one error, and the cursor goes to the write index.
  ring.Write(20, 0x66);
  ring.Set(kHeader + 64 + 4, 4000);
  snoop.Look();
  EXPECT_EQ(snoop.errors(), 1u);
  ring.Write(20, 0x67);
  snoop.Look();
  records = snoop.RecordsOf(id);
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[5]->payload[0], std::byte{0x67});
}

}  // namespace
}  // namespace rig
