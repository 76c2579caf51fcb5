// The block allocator, on pools of the test's own.
#include <algorithm>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hal/memory.h"
#include "kernel/core/MRLHeap.h"

namespace {

constexpr size_t kPool = MRLHeap::kMinimumPoolSize;
constexpr size_t kEndBlock = 32, kHeader = 8;

class HeapTest : public testing::Test {
 protected:
  ~HeapTest() override { hal::Unpoison(memory.data(), memory.size()); }

  std::byte* Pool(size_t index) { return &memory[index * kPool]; }
  MRL_status Add(size_t index, size_t pools = 1) {
    return heap.addToPool(Pool(index), pools * kPool);
  }

  std::vector<std::byte> memory = std::vector<std::byte>(64 * kPool);
  MRLHeap heap;
};

TEST_F(HeapTest, BlocksComeFromTheEndAndAreRoundedUp) {
  ASSERT_EQ(Add(0), MRL_ST_OK);
  EXPECT_EQ(heap.allocateBlock(0), Pool(1) - kEndBlock - 32 + kHeader);
  EXPECT_EQ(MRLHeap::UsableSize(heap.allocateBlock(1)), 24);
  EXPECT_EQ(MRLHeap::UsableSize(heap.allocateBlock(25)), 32);
  EXPECT_EQ(heap.FreeBytes(), kPool - kEndBlock - 32 - 32 - 40);
  EXPECT_EQ(heap.allocateBlock(kPool), nullptr);
  EXPECT_EQ(heap.allocateBlock(SIZE_MAX - 8), nullptr);
}

TEST_F(HeapTest, TakesTheSmallestFitAndAmongEqualsTheLatestFreed) {
  ASSERT_EQ(Add(0), MRL_ST_OK);
  std::vector<void*> holes;
  for (const size_t size : {200, 32, 32, 100}) {
    holes.push_back(heap.allocateBlock(size));
    ASSERT_NE(heap.allocateBlock(1), nullptr);  // Keeps the holes apart.
  }
  for (void* hole : holes) heap.releaseBlock(hole);

  void* const small = heap.allocateBlock(24);
  EXPECT_EQ(small, holes[2]);
  EXPECT_EQ(MRLHeap::UsableSize(small), 32) << "a rest of 8 bytes cannot be a block";
  EXPECT_EQ(heap.allocateBlock(100), holes[3]);
}

TEST_F(HeapTest, ResizesInPlaceWhereItCan) {
  ASSERT_EQ(Add(0), MRL_ST_OK);
  void* const upper = heap.allocateBlock(120);
  void* const lower = heap.allocateBlock(120);
  EXPECT_FALSE(heap.ResizeInPlace(lower, 121));
  heap.releaseBlock(upper);
  EXPECT_FALSE(heap.ResizeInPlace(lower, 249));
  EXPECT_TRUE(heap.ResizeInPlace(lower, 248));

  const size_t free_before = heap.FreeBytes();
  EXPECT_TRUE(heap.ResizeInPlace(lower, 224));
  EXPECT_EQ(heap.FreeBytes(), free_before);
  EXPECT_TRUE(heap.ResizeInPlace(lower, 216));
  EXPECT_EQ(heap.FreeBytes(), free_before + 32);
}

TEST_F(HeapTest, PoolsThatTouchBecomeOne) {
  for (const size_t index : {1, 2, 0, 4, 3}) ASSERT_EQ(Add(index), MRL_ST_OK);
  EXPECT_EQ(heap.pools().count(), 1);
  EXPECT_EQ(heap.pools().total_size(), 5 * kPool);
  EXPECT_EQ(heap.allocateBlock(5 * kPool - kEndBlock - kHeader), Pool(0) + kHeader);
}

TEST_F(HeapTest, RefusesBadPools) {
  EXPECT_EQ(heap.addToPool(nullptr, kPool), MRL_ST_BAD_ARGUMENT);
  EXPECT_EQ(heap.addToPool(Pool(0), kPool - 1), MRL_ST_BAD_ARGUMENT);
  for (size_t i = 0; i < HeapPoolTable::kCapacity; ++i) ASSERT_EQ(Add(2 * i), MRL_ST_OK);
  EXPECT_EQ(Add(1, 2), MRL_ST_ALREADY_ATTACHED);
  EXPECT_EQ(Add(20), MRL_ST_NO_MEMORY);
  EXPECT_EQ(Add(1), MRL_ST_OK);
}

TEST_F(HeapTest, RandomUseKeepsContentsAndEndsInOneBlock) {
  constexpr size_t kPools = 32;
  ASSERT_EQ(Add(0, kPools), MRL_ST_OK);
  std::mt19937 random(1);
  std::vector<std::span<uint8_t>> slots(200);

  for (int round = 0; round < 50'000; ++round) {
    const uint8_t index = random() % slots.size();
    std::span<uint8_t>& slot = slots[index];
    ASSERT_EQ(std::ranges::count(slot, index), slot.size());
    const size_t size = random() % 1500;
    if (slot.data() == nullptr) {
      if (void* data = heap.allocateBlock(size)) slot = {static_cast<uint8_t*>(data), size};
    } else if (random() % 2 == 0 && heap.ResizeInPlace(slot.data(), size)) {
      slot = {slot.data(), size};
    } else {
      heap.releaseBlock(std::exchange(slot, {}).data());
    }
    std::ranges::fill(slot, index);
  }

  for (const std::span<uint8_t> slot : slots) {
    if (slot.data() != nullptr) heap.releaseBlock(slot.data());
  }
  EXPECT_NE(heap.allocateBlock(kPools * kPool - kEndBlock - kHeader), nullptr);
}

}  // namespace
