/*
 * Tests the path from per-frame flag buffers to the map of blocks that get a lower QP. Buffers
 * pass through a queue, their flags are added up in two-bit counters per block, and the map gets a
 * bit for each block with enough static neighbours. The tests take these stages one by one, then
 * run them together through StaticAreaWindowStep. The sampling schedule and the copy of the map
 * into register memory are tested on their own at the end.
 */
#include "cendro2/pipe/static_area.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace cendro {
namespace {

TEST(Cbp0QueueTest, StartsEmptyWithRoomForFour) {
  // Storage is counted in 32-bit words and holds five buffers, although the queue lets only four
  // be filled at a time.
  std::vector<uint32_t> storage(5 * _CavlcCbp0FlagBufQueueType::kBufferBytes / 4);
  _CavlcCbp0FlagBufQueueType queue;
  InitCbp0FlagBufQueue(queue, storage);
  EXPECT_EQ(NextFilledCbp0FlagBuf(queue), nullptr);
  for (uint32_t n = 0; n < 4; ++n) {
    // Filling takes two calls: the first hands out the buffer, and Done makes it visible to the
    // reader, so the frame number must be written in between.
    Cbp0FlagBuffer* buffer = TryGetEmptyCbp0FlagBufFromQueue(queue);
    ASSERT_NE(buffer, nullptr);
    buffer->frame_id = n;
    EXPECT_EQ(GetEmptyCbp0FlagBufFromQueueDone(queue), 0u);
  }
  EXPECT_EQ(TryGetEmptyCbp0FlagBufFromQueue(queue), nullptr);
  // With no buffer handed out, Done has nothing to pass on and reports all ones instead of 0.
  EXPECT_EQ(GetEmptyCbp0FlagBufFromQueueDone(queue), 0xFFFF'FFFFu);
  for (uint32_t n = 0; n < 4; ++n) {
    Cbp0FlagBuffer* buffer = NextFilledCbp0FlagBuf(queue);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->frame_id, n) << "in the order filled";
    Cbp0FlagBufConsumed(queue);
  }
  // Also shows that the refused Done above did not slip a fifth buffer into the queue.
  EXPECT_EQ(NextFilledCbp0FlagBuf(queue), nullptr);
}

/// A grid of `width` x `height` blocks with one word a row.
class StaticAreaTest : public testing::Test {
 protected:
  // The grid works on the fixture's vectors, which is how the tests preset counters and read maps.
  // A second call would reset both vectors and could move their storage from under an earlier
  // grid, so call it once per test.
  StaticAreaGrid Grid(uint32_t width, uint32_t height) {
    counts_.assign(height, 0);
    map_.assign(height, 0);
    return {.width = width,
            .height = height,
            .picture_width = width * 16,
            .picture_height = height * 16,
            .half_resolution = false,
            .codec = Codec::kH264,
            .eStaticAreasLowQpSel = 2,
            .state_word = 0,
            .counts = counts_,
            .lower_qp = map_,
            .flagged = 0};
  }

  // Two bits a block, so one 64-bit word holds a row of up to 32 blocks; the map needs one bit a
  // block and fits in 32 bits.
  std::vector<uint64_t> counts_;
  std::vector<uint32_t> map_;
};

TEST_F(StaticAreaTest, ThreeFramesCountPerBlock) {
  StaticAreaGrid state = Grid(32, 2);
  // Block 0 is set in all three frames, block 1 in two and block 2 in one, which gives the
  // counters 3, 2 and 1.
  const std::vector<uint32_t> first{0b111, 0}, second{0b011, 0}, third{0b001, 0};
  AccumulateCbp0Cnts(state, first, 0);
  AccumulateCbp0Cnts(state, second, 1);
  AccumulateCbp0Cnts(state, third, 2);
  EXPECT_EQ(counts_[0] & 3, 3u);
  EXPECT_EQ(counts_[0] >> 2 & 3, 2u);
  EXPECT_EQ(counts_[0] >> 4 & 3, 1u);
  // Block 0 already stands at 3, the most two bits can hold, so mode 0 has to replace the counters
  // and not add to them.
  AccumulateCbp0Cnts(state, third, 0);
  EXPECT_EQ(counts_[0], 1u) << "mode 0 starts a window";
}

TEST_F(StaticAreaTest, AtLeastHalfOfTheNeighboursMustBeStatic) {
  StaticAreaGrid state = Grid(3, 3);
  const auto set = [&](uint32_t x, uint32_t y, uint64_t counter) {
    // Only ORs bits in, so a block's counter can be set once; a second value would mix with the
    // first.
    counts_[y] |= counter << (2 * x);
  };
  // Around the centre: three static neighbours of eight, then four.
  set(0, 0, 2);
  set(1, 0, 2);
  set(2, 0, 2);
  ASSERT_TRUE(CalculateLowerMbQpFlag(state));
  // Half is rounded down and the block's own counter plays no part: the centre needs 4 of 8, an
  // edge block 2 of 5, a corner 1 of 3.
  EXPECT_FALSE(map_[1] >> 1 & 1);
  set(0, 1, 3);
  ASSERT_TRUE(CalculateLowerMbQpFlag(state));
  EXPECT_TRUE(map_[1] >> 1 & 1);
  // The corner (2, 2) has three neighbours, of which none is static; (0, 2) has (0, 1).
  EXPECT_FALSE(map_[2] >> 2 & 1);
  EXPECT_TRUE(map_[2] & 1);
  // The map has been computed twice by now, and the count must match the second map alone.
  EXPECT_EQ(state.flagged, static_cast<uint32_t>(std::popcount(map_[0]) + std::popcount(map_[1]) +
                                                 std::popcount(map_[2])));
}

TEST_F(StaticAreaTest, TheStateWordIsTheThresholdOutsideTheTask) {
  StaticAreaGrid state = Grid(2, 2);
  counts_[0] = 0b0101;  // Both blocks of the first row have counter 1.
  state.eStaticAreasLowQpSel = 1;
  // Threshold 2 is above both counters of 1, so no block is static; the call still succeeds, with
  // an empty map.
  state.state_word = 2;
  ASSERT_TRUE(CalculateLowerMbQpFlag(state));
  EXPECT_EQ(map_[0], 0u);
  state.state_word = 1;
  ASSERT_TRUE(CalculateLowerMbQpFlag(state));
  EXPECT_EQ(map_[0], 0b11u) << "each has the other as its static neighbour";
  // The second row has counters of 0 itself and is flagged for the two static blocks above it.
  EXPECT_EQ(map_[1], 0b11u);
  // A two-bit counter ends at 3, so no block could reach 4, and the call answers false.
  state.state_word = 4;
  EXPECT_FALSE(CalculateLowerMbQpFlag(state));
}

TEST_F(StaticAreaTest, AWindowIsThreeBuffersFromItsStartAndLateOnesBelongToNone) {
  StaticAreaWindow window;
  window.state = Grid(3, 3);
  std::vector<uint32_t> storage(5 * _CavlcCbp0FlagBufQueueType::kBufferBytes / 4);
  InitCbp0FlagBufQueue(window.queue, storage);
  const auto push = [&](bool starts, uint32_t frame, std::vector<uint32_t> rows) {
    Cbp0FlagBuffer* buffer = TryGetEmptyCbp0FlagBufFromQueue(window.queue);
    ASSERT_NE(buffer, nullptr);
    buffer->window_start = starts ? 1 : 0;
    buffer->frame_id = frame;
    // Copies one word a row, so `rows` needs as many entries as the grid has rows.
    std::memcpy(buffer->flags, rows.data(), rows.size() * sizeof(uint32_t));
    ASSERT_EQ(GetEmptyCbp0FlagBufFromQueueDone(window.queue), 0u);
  };
  // Before any window start, a buffer is dropped.
  push(false, 1, {0b111, 0b111, 0b111});
  // Even a dropped buffer counts as taken and leaves the queue, so the next step finds it empty.
  EXPECT_EQ(StaticAreaWindowStep(window), WindowStep::kTaken);
  EXPECT_EQ(StaticAreaWindowStep(window), WindowStep::kEmpty);
  // The top row stays static in all three frames, the rest in one.
  push(true, 7, {0b111, 0b111, 0b111});
  push(false, 8, {0b111, 0, 0});
  EXPECT_EQ(StaticAreaWindowStep(window), WindowStep::kTaken);
  EXPECT_EQ(StaticAreaWindowStep(window), WindowStep::kTaken);
  // Two of three buffers are in, and the flags must not be announced before the third.
  EXPECT_EQ(window.flags_ready.load(), 0);
  push(false, 9, {0b111, 0, 0});
  EXPECT_EQ(StaticAreaWindowStep(window), WindowStep::kComputed);
  EXPECT_EQ(window.flags_ready.load(), 1);
  // The result carries the number of the frame that opened the window, 7, not that of the last
  // one, 9.
  EXPECT_EQ(window.computed_frame_id, 7u);
  EXPECT_EQ(counts_[0], 0b111111u) << "counter 3 in each block of the top row";
  // The middle row has the top row as three of its neighbours: half of five at the edges, not
  // half of eight in the centre.
  EXPECT_EQ(map_[1], 0b101u);
  // A late buffer changes nothing; a new start begins the next window.
  push(false, 10, {0, 0, 0});
  EXPECT_EQ(StaticAreaWindowStep(window), WindowStep::kTaken);
  EXPECT_EQ(counts_[0], 0b111111u);
  push(true, 11, {0b001, 0, 0});
  EXPECT_EQ(StaticAreaWindowStep(window), WindowStep::kTaken);
  // Opening a window withdraws the earlier result at once, and the counters start over from this
  // buffer alone.
  EXPECT_EQ(window.flags_ready.load(), 0);
  EXPECT_EQ(counts_[0], 1u);
}

TEST(StaticAreaSamplingTest, PeriodAndSamplesFollowTheGopAndTheFrameRate) {
  struct Case {
    bool hierarchical;
    uint32_t m, selection, rate;
    StaticAreaSchedule expected;
  };
  // Each row ends in the period, the three sampled positions within it and the repeat mark. At 240
  // frames a second the first row's period doubles from 4 to 8 and its samples spread from 1, 2, 3
  // to 1, 3, 6. In the one row that repeats, the second and third samples fall on the same frame,
  // 2.
  const Case cases[] = {
      {true, 1, 0, 30, {4, 1, 2, 3, false}},  {true, 1, 0, 240, {8, 1, 3, 6, false}},
      {true, 1, 2, 30, {4, 0, 1, 2, false}},  {false, 3, 0, 30, {3, 0, 1, 2, false}},
      {false, 2, 1, 30, {4, 1, 2, 3, false}}, {false, 1, 1, 30, {3, 0, 1, 2, false}},
      {false, 1, 2, 30, {4, 0, 2, 2, true}},  {false, 1, 2, 240, {4, 0, 1, 2, false}},
      {false, 5, 0, 30, {5, 1, 2, 4, false}},
  };
  for (const Case& c : cases) {
    const StaticAreaSchedule got = StaticAreaSampling(c.hierarchical, c.m, c.selection, c.rate);
    EXPECT_EQ(got.period, c.expected.period) << c.m << " " << c.selection << " " << c.rate;
    EXPECT_EQ(got.start, c.expected.start) << c.m << " " << c.selection << " " << c.rate;
    EXPECT_EQ(got.second, c.expected.second) << c.m << " " << c.selection << " " << c.rate;
    EXPECT_EQ(got.third, c.expected.third) << c.m << " " << c.selection << " " << c.rate;
    EXPECT_EQ(got.repeat, c.expected.repeat) << c.m << " " << c.selection << " " << c.rate;
  }
}

TEST_F(StaticAreaTest, OutsideTheTaskTheMapGoesToTheMotionEstMemoryOfItsCodec) {
  // Plain zeroed memory stands in for the registers, so a word that was never written reads as 0.
  // It must reach past the last map word read below.
  std::vector<std::byte> window(kLowerQpMapAvc + 64);
  const hal::Window registers = hal::Window::Over(window);
  const auto word = [&](uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, window.data() + offset, sizeof value);
    return value;
  };
  StaticAreaGrid state = Grid(2, 2);
  counts_[0] = 0b0101;
  state.state_word = 1;
  state.eStaticAreasLowQpSel = 2;
  ASSERT_TRUE(CalculateLowerMbQpFlag(state, registers));
  // With selection 2 the map is computed but stays in the grid; with selection 1 it is also
  // written out, one 32-bit word a row.
  EXPECT_EQ(word(kLowerQpMapAvc), 0u) << "the task's path keeps its map";
  state.eStaticAreasLowQpSel = 1;
  ASSERT_TRUE(CalculateLowerMbQpFlag(state, registers));
  EXPECT_EQ(word(kLowerQpMapAvc), 0b11u);
  EXPECT_EQ(word(kLowerQpMapAvc + 4), 0b11u);
  // Checked before the codec is switched, as the HEVC map is written from then on.
  EXPECT_EQ(word(kLowerQpMapHevc), 0u);
  state.codec = Codec::kHevc;
  ASSERT_TRUE(CalculateLowerMbQpFlag(state, registers));
  EXPECT_EQ(word(kLowerQpMapHevc + 4), 0b11u);
}

}  // namespace
}  // namespace cendro
