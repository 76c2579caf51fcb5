// The AI camera's buffers whatever the host or the neural engine says of them. A replayed frame's
// pyramid is taken from the debug block of the replay buffer only when the buffer has room for one
// and each level fits its section (a record of another version is still taken): the buffer the
// filter allocates without replay recording on channel 0 holds the record and 65,536 bytes more,
// far short of the debug block. The attribute network's batches keep the room the attribute node
// lays out (ten 128 x 128 crops of 4 bytes; outputs at their offsets for ten faces) when its
// description asks for less.
#include <chrono>
#include <cstdint>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"

namespace {

constexpr uint64_t kWithDebug = 12672 + 3006592;
constexpr uint64_t kRecordOnly = 12672 + 65536;
constexpr uint64_t kFull = 2560u << 16 | 1600u;  // Twice level 0's 1280 x 800.

using AICamBuffers = vision_test::VisionScenario;

TEST_F(AICamBuffers, TakesThePyramidOnlyFromABufferThatHoldsIt) {
  struct Case {
    const char* what;
    uint64_t room, stride, version, expected;
  };
  Boot();
  const Case cases[] = {
      {"the debug block behind the record", kWithDebug, 1280, 0x20080000, kFull},
      {"the older version", kWithDebug, 1280, 0x10080000, kFull},
      {"another version is logged and loaded", kWithDebug, 1280, 0x12345678, kFull},
      {"a buffer without room for the debug block", kRecordOnly, 1280, 0x20080000, 0},
      {"a buffer one byte short of it", kWithDebug - 1, 1280, 0x20080000, 0},
      {"16-bit 1280 x 800 is 2,048,000 bytes in a room of 1,310,720", kWithDebug, 2560, 0x20080000,
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Step("abrply", c.room, c.stride, c.version), c.expected) << c.what;
  }
}

/// The attribute network described with an input of 163,840 and an output of 10,880 bytes.
TEST_F(AICamBuffers, AttributeBatchesKeepTheNodesLayoutWhateverTheDescriptionSays) {
  using namespace std::chrono_literals;
  rig::neural_engine::Description attributes = engine.description(12);
  ASSERT_EQ(attributes.count, 3u);
  ASSERT_EQ(attributes.buffers[1].kind, rig::neural_engine::Kind::kInput);
  ASSERT_EQ(attributes.buffers[2].kind, rig::neural_engine::Kind::kOutput);
  attributes.buffers[1].size = 163840;
  attributes.buffers[2].size = 10880;
  engine.Describe(12, attributes);
  Boot();
  ASSERT_EQ(OpenLink(), q6isp::wire::Status::kDone);
  ASSERT_EQ(Step("prwin8", 1280, 800), 0u);
  ASSERT_EQ(Step("acstart", 0), 0u);
  ASSERT_EQ(Step("acframe", 0, 65531, 0), 0u);
  board.RunFor(33ms);
  ASSERT_EQ(Step("acrec", 0), 1u);
  // Input 1,089,536, output 2,150,784, saliency 7,168, scratch 524,288, six channels' kernels and
  // score maps (163,840 + 10,880), crops 655,360 and 163,840, attribute input 10 x 512 x 128 =
  // 655,360 and output 98,304 + 640 x 10 = 104,704: 6,399,360 bytes in whole 16 KiB pages.
  constexpr uint64_t kSharedBlock = (6399360 + 16383) / 16384 * 16384;
  bool found = false;
  for (const auto& [handle, block] : engine.mapped()) found = found || block.size == kSharedBlock;
  EXPECT_TRUE(found) << "the shared block keeps the attribute node's batches";
}

}  // namespace
