// The synchronising sink on its own in the graph test image (cf_sink_fixture.h): a frame's
// buffers gathered over two messages into one hand-over once nobody else holds them, records that
// leave strictly in order, the inputs that pass through with the checksum refreshed, a record of
// host metadata alone, the fifteenth record, and the channel's stop.
#include <chrono>
#include <cstdint>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kNone = 0xFFFF'FFFF;
constexpr uint64_t kMeta = 1u << 0, kPreview = 1u << 1, kRaw = 1u << 3, kAnonymous = 1u << 4,
                   kHold = 1u << 8, kSameMeta = 1u << 9;
/// Kinds of the hand-overs, 4 bits each in order.
constexpr uint64_t Kinds(std::initializer_list<uint64_t> kinds) {
  uint64_t packed = 0;
  unsigned shift = 0;
  for (uint64_t kind : kinds) {
    packed |= kind << shift;
    shift += 4;
  }
  return packed;
}
struct Handed {
  uint64_t pin, count, kinds, frame;
};
Handed Decode(uint64_t word) {
  return {word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFFFFFF, word >> 40};
}

/// The checksum as the host recomputes it: the XOR of the section's first words, folded to 16
/// bits; the steps fill word i with (i + 1) × 0x01010101.
uint64_t ExpectedChecksum(uint32_t length) {
  uint32_t x = 0;
  for (uint32_t i = 0; i < std::min<uint32_t>(length, 512) / 4; ++i) x ^= (i + 1) * 0x01010101u;
  return (x ^ x >> 16) & 0xFFFF;
}

class SyncSink : public graph_test::GraphScenario {
 protected:
  void SetUp() override { Boot(); }
  uint64_t Post(uint64_t input, uint64_t kinds, uint64_t frame) {
    const uint64_t posted = Step("cfskpost", input, kinds, frame);
    board.RunFor(1ms);
    return posted;
  }
};

TEST_F(SyncSink, AFramesBuffersFromTwoMessagesLeaveTogetherOnceNobodyElseHoldsThem) {
  ASSERT_EQ(Post(3, kMeta | kRaw | kHold, 5 | 64 << 16), 1u);
  ASSERT_EQ(Post(0, kMeta | kSameMeta | kPreview, 6), 1u);
  EXPECT_EQ(Step("cfskgot"), kNone) << "the raw frame and its metadata still have another user";
  EXPECT_EQ(Step("cfskq") & 0xFF, 1u) << "one record";
  EXPECT_EQ(Step("cfskrel"), 0u);
  board.RunFor(1ms);
  const Handed handed = Decode(Step("cfskgot"));
  EXPECT_EQ(handed.pin, 0u) << "the channel's first input";
  EXPECT_EQ(handed.count, 3u);
  EXPECT_EQ(handed.kinds, Kinds({0, 3, 1}));
  EXPECT_EQ(handed.frame, 5u) << "the data of the message that opened the record";
  EXPECT_EQ(Step("cfskcrc"), ExpectedChecksum(64));
  EXPECT_EQ(Step("cfskgot"), kNone);
}

TEST_F(SyncSink, AYoungerFreeRecordWaitsBehindAnOlderHeldOne) {
  ASSERT_EQ(Post(0, kMeta | kRaw | kHold, 1), 1u);
  ASSERT_EQ(Post(2, kMeta | kRaw, 2), 1u);
  EXPECT_EQ(Step("cfskgot"), kNone);
  EXPECT_EQ(Step("cfskq") & 0xFF, 2u);
  EXPECT_EQ(Step("cfskrel"), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(Decode(Step("cfskgot")).frame, 1u);
  EXPECT_EQ(Decode(Step("cfskgot")).frame, 2u);
}

TEST_F(SyncSink, TheOtherInputsPassAtOnceWithTheChecksumRefreshed) {
  for (const uint64_t input : {1u, 4u, 5u, 7u}) {
    ASSERT_EQ(Post(input, kMeta | kRaw | kHold, input | 2000 << 16), 1u);
    const Handed handed = Decode(Step("cfskgot"));
    EXPECT_EQ(handed.pin, input);
    EXPECT_EQ(handed.kinds, Kinds({0, 3}));
    // A length above 512 bytes takes only the first 512.
    EXPECT_EQ(Step("cfskcrc"), ExpectedChecksum(2000));
  }
  // A record length of 0 leaves the stored checksum alone.
  ASSERT_EQ(Post(1, kMeta, 1), 1u);
  EXPECT_EQ(Step("cfskcrc"), 0u);
  // Buffers of a pool without an id are neither handed on nor held.
  ASSERT_EQ(Post(1, kAnonymous, 1), 1u);
  ASSERT_EQ(Post(0, kAnonymous, 1), 1u);
  Step("cfskgot");  // The metadata alone of input 1.
  EXPECT_EQ(Step("cfskgot"), kNone);
  EXPECT_EQ(Step("cfskq") & 0xFF, 0u);
  EXPECT_EQ(Step("cfskrel"), 0u);
}

TEST_F(SyncSink, ARecordOfHostMetaDataAloneNeverReachesTheHost) {
  ASSERT_EQ(Post(0, kMeta, 3), 1u);
  EXPECT_EQ(Step("cfskgot"), kNone);
  EXPECT_EQ(Step("cfskq") & 0xFF, 0u) << "released and back in the pool";
}

TEST_F(SyncSink, AFifteenthRecordDropsTheOldest) {
  for (uint64_t frame = 0; frame < 15; ++frame) {
    ASSERT_EQ(Post(0, kRaw | kHold, frame), 1u) << frame;
  }
  const uint64_t queue = Step("cfskq");
  EXPECT_EQ(queue & 0xFF, 14u);
  EXPECT_EQ(queue >> 8 & 0xFF, 14u) << "water mark";
  EXPECT_EQ(queue >> 16 & 0xFF, 1u) << "drops";
  EXPECT_EQ(Step("cfskrel"), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(Decode(Step("cfskgot")).frame, 1u) << "frame 0 was dropped";
}

TEST_F(SyncSink, AChannelStopDeliversItsRecordsWithoutWaiting) {
  ASSERT_EQ(Post(0, kMeta | kRaw | kHold, 8), 1u);
  ASSERT_EQ(Post(0, kMeta | kRaw | kHold, 9), 1u);
  EXPECT_EQ(Step("cfskstop"), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(Decode(Step("cfskgot")).frame, 8u);
  EXPECT_EQ(Decode(Step("cfskgot")).frame, 9u);
  EXPECT_EQ(Step("cfskq") & 0xFF, 0u);
  EXPECT_EQ(Step("cfskrel"), 0u);
  EXPECT_EQ(Step("cfskgo"), 0u);
}

}  // namespace
