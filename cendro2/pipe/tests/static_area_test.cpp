#include "cendro2/pipe/static_area.h"

#include <vector>

#include <gtest/gtest.h>

namespace cendro {
namespace {

TEST(Cbp0QueueTest, StartsEmptyWithRoomForFour) {
  std::vector<uint32_t> storage(5 * _CavlcCbp0FlagBufQueueType::kBufferBytes / 4);
  _CavlcCbp0FlagBufQueueType queue;
  InitCbp0FlagBufQueue(queue, storage);
  EXPECT_EQ(NextFilledCbp0FlagBuf(queue), nullptr);
  for (uint32_t n = 0; n < 4; ++n) {
    Cbp0FlagBuffer* buffer = TryGetEmptyCbp0FlagBufFromQueue(queue);
    ASSERT_NE(buffer, nullptr);
    buffer->frame_id = n;
    EXPECT_EQ(GetEmptyCbp0FlagBufFromQueueDone(queue), 0u);
  }
  EXPECT_EQ(TryGetEmptyCbp0FlagBufFromQueue(queue), nullptr);
  EXPECT_EQ(GetEmptyCbp0FlagBufFromQueueDone(queue), 0xFFFF'FFFFu);
  for (uint32_t n = 0; n < 4; ++n) {
    Cbp0FlagBuffer* buffer = NextFilledCbp0FlagBuf(queue);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->frame_id, n) << "in the order filled";
    Cbp0FlagBufConsumed(queue);
  }
  EXPECT_EQ(NextFilledCbp0FlagBuf(queue), nullptr);
}

/// A grid of `width` x `height` blocks with one word a row.
class StaticAreaTest : public testing::Test {
 protected:
  StaticAreaState Grid(uint32_t width, uint32_t height) {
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

  std::vector<uint64_t> counts_;
  std::vector<uint32_t> map_;
};

TEST_F(StaticAreaTest, ThreeFramesCountPerBlock) {
  StaticAreaState state = Grid(32, 2);
  const std::vector<uint32_t> first{0b111, 0}, second{0b011, 0}, third{0b001, 0};
  AccumulateCbp0Cnts(state, first, 0);
  AccumulateCbp0Cnts(state, second, 1);
  AccumulateCbp0Cnts(state, third, 2);
  EXPECT_EQ(counts_[0] & 3, 3u);
  EXPECT_EQ(counts_[0] >> 2 & 3, 2u);
  EXPECT_EQ(counts_[0] >> 4 & 3, 1u);
  AccumulateCbp0Cnts(state, third, 0);
  EXPECT_EQ(counts_[0], 1u) << "mode 0 starts a window";
}

TEST_F(StaticAreaTest, AtLeastHalfOfTheNeighboursMustBeStatic) {
  StaticAreaState state = Grid(3, 3);
  const auto set = [&](uint32_t x, uint32_t y, uint64_t counter) {
    counts_[y] |= counter << (2 * x);
  };
  // Around the centre: three static neighbours of eight, then four.
  set(0, 0, 2);
  set(1, 0, 2);
  set(2, 0, 2);
  ASSERT_TRUE(CalculateLowerMbQpFlag(state));
  EXPECT_FALSE(map_[1] >> 1 & 1);
  set(0, 1, 3);
  ASSERT_TRUE(CalculateLowerMbQpFlag(state));
  EXPECT_TRUE(map_[1] >> 1 & 1);
  // The corner (2, 2) has three neighbours, of which none is static; (0, 2) has (0, 1).
  EXPECT_FALSE(map_[2] >> 2 & 1);
  EXPECT_TRUE(map_[2] & 1);
  EXPECT_EQ(state.flagged, static_cast<uint32_t>(std::popcount(map_[0]) + std::popcount(map_[1]) +
                                                 std::popcount(map_[2])));
}

TEST_F(StaticAreaTest, TheStateWordIsTheThresholdOutsideTheTask) {
  StaticAreaState state = Grid(2, 2);
  counts_[0] = 0b0101;  // Both blocks of the first row have counter 1.
  state.eStaticAreasLowQpSel = 1;
  state.state_word = 2;
  ASSERT_TRUE(CalculateLowerMbQpFlag(state));
  EXPECT_EQ(map_[0], 0u);
  state.state_word = 1;
  ASSERT_TRUE(CalculateLowerMbQpFlag(state));
  EXPECT_EQ(map_[0], 0b11u) << "each has the other as its static neighbour";
  EXPECT_EQ(map_[1], 0b11u);
  state.state_word = 4;
  EXPECT_FALSE(CalculateLowerMbQpFlag(state));
}

}  // namespace
}  // namespace cendro
