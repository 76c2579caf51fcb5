// The allocator's bookkeeping, over regions of a test's own.
#include <cstdlib>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vrn/heap/general_heap.h"

namespace vrn {
namespace {

constexpr size_t kLine = 64;

/// Memory for regions, on a line boundary so that block addresses can be predicted.
class Arena {
 public:
  explicit Arena(size_t lines)
      : bytes_(static_cast<std::byte*>(std::aligned_alloc(kLine, lines * kLine))) {}
  ~Arena() { std::free(bytes_); }
  std::byte* at(size_t line) const { return bytes_ + line * kLine; }

 private:
  std::byte* bytes_;
};

struct Counts {
  size_t free_bytes, allocated_bytes, blocks, allocated_blocks;
  bool operator==(const Counts&) const = default;
};

Counts CountsOf(const Heap& heap) {
  const Heap::Statistics statistics = heap.StatisticsGet();
  return {statistics.free_bytes, statistics.allocated_bytes, statistics.blocks,
          statistics.allocated_blocks};
}

TEST(Heap, RoundsToLinesAndSplitsOnlyWhatLeavesABlock) {
  Arena arena(20);
  Heap heap(kLine, nullptr);
  heap.Append(arena.at(0) + 5, 20 * kLine - 5);  // The first line is cut to its boundary.
  EXPECT_EQ(CountsOf(heap), (Counts{18 * kLine, 0, 1, 0}));

  void* one = heap.Allocate(1);
  EXPECT_EQ(one, arena.at(2));
  EXPECT_EQ(CountsOf(heap), (Counts{16 * kLine, kLine, 2, 1}));

  // 16 lines are left in one block: taking 15 would leave a block without payload.
  void* rest = heap.Allocate(15 * kLine);
  EXPECT_EQ(rest, arena.at(4));
  EXPECT_EQ(CountsOf(heap), (Counts{0, 17 * kLine, 2, 2}));
  EXPECT_EQ(heap.Allocate(1), nullptr);
}

TEST(Heap, RefusesSizesThatCannotBeRounded) {
  Arena arena(8);
  Heap heap(kLine, nullptr);
  heap.Append(arena.at(0), 8 * kLine);
  const Counts before = CountsOf(heap);
  const void* rover = heap.StatisticsGet().rover;
  for (const size_t size : {SIZE_MAX, SIZE_MAX - kLine + 2, 8 * kLine})
    EXPECT_EQ(heap.Allocate(size), nullptr) << size;
  EXPECT_EQ(CountsOf(heap), before);
  EXPECT_EQ(heap.StatisticsGet().rover, rover);
}

TEST(Heap, NeighboursMergeInEitherOrder) {
  for (const bool first_is_freed_first : {true, false}) {
    Arena arena(8);
    Heap heap(kLine, nullptr);
    heap.Append(arena.at(0), 8 * kLine);
    void* a = heap.Allocate(kLine);
    void* b = heap.Allocate(kLine);
    void* c = heap.Allocate(kLine);
    EXPECT_EQ(CountsOf(heap), (Counts{kLine, 3 * kLine, 4, 3}));
    heap.Free(first_is_freed_first ? a : b);
    heap.Free(first_is_freed_first ? b : a);
    EXPECT_EQ(CountsOf(heap), (Counts{4 * kLine, kLine, 3, 1}));
    heap.Free(c);
    EXPECT_EQ(CountsOf(heap), (Counts{7 * kLine, 0, 1, 0}));
    EXPECT_EQ(heap.StatisticsGet().allocated_blocks_watermark, 3u);
  }
}

TEST(Heap, RegionsNeverMergeEvenWhenAdjacent) {
  Arena arena(8);
  Heap heap(kLine, nullptr);
  heap.Append(arena.at(0), 4 * kLine);
  heap.Append(arena.at(4), 4 * kLine);
  void* first = heap.Allocate(3 * kLine);
  void* second = heap.Allocate(3 * kLine);
  EXPECT_EQ(second, arena.at(5));
  heap.Free(first);
  heap.Free(second);
  EXPECT_EQ(CountsOf(heap), (Counts{6 * kLine, 0, 2, 0}));
  EXPECT_EQ(heap.Allocate(4 * kLine), nullptr);
}

TEST(Heap, SearchGoesOnFromWhereTheLastOneEnded) {
  Arena arena(12);
  Heap heap(kLine, nullptr);
  heap.Append(arena.at(0), 12 * kLine);
  void* a = heap.Allocate(kLine);
  EXPECT_EQ(heap.Allocate(kLine), arena.at(3));
  heap.Free(a);  // The search starts at the freed block, which is too small for two lines.
  EXPECT_EQ(heap.Allocate(2 * kLine), arena.at(5));
  EXPECT_EQ(heap.Allocate(kLine), arena.at(8));  // Not the hole at the start.

  const void* rover = heap.StatisticsGet().rover;
  EXPECT_EQ(heap.Allocate(3 * kLine), nullptr);
  EXPECT_EQ(heap.StatisticsGet().rover, rover);
  EXPECT_EQ(heap.Allocate(kLine), arena.at(10));  // Two lines, too few to split.
  EXPECT_EQ(heap.Allocate(kLine), arena.at(1));   // Wrapped around to the hole.
}

TEST(Heap, IgnoresWhatItDidNotHandOut) {
  Arena arena(8);
  Heap heap(kLine, nullptr);
  heap.Append(arena.at(0), 8 * kLine);
  auto* block = static_cast<std::byte*>(heap.Allocate(kLine));
  const Counts allocated = CountsOf(heap);
  heap.Free(nullptr);
  heap.Free(block + 8);
  heap.Free(block + kLine);  // The header of the free block behind it.
  heap.Free(arena.at(8));
  EXPECT_EQ(CountsOf(heap), allocated);
  heap.Free(block);
  const Counts freed = CountsOf(heap);
  heap.Free(block);
  EXPECT_EQ(CountsOf(heap), freed);
}

TEST(Heap, HookSeesEveryHeaderThatChanged) {
  static std::vector<void*> published;
  published.clear();
  Arena arena(8);
  Heap heap(kLine, [](void* header, size_t size) {
    EXPECT_EQ(size, kLine);
    published.push_back(header);
  });
  heap.Append(arena.at(0), 8 * kLine);
  EXPECT_EQ(published, (std::vector<void*>{arena.at(0)}));

  published.clear();
  void* a = heap.Allocate(kLine);
  EXPECT_EQ(published, (std::vector<void*>{arena.at(2), arena.at(0)}));
  void* b = heap.Allocate(kLine);
  published.clear();
  heap.Free(a);
  EXPECT_THAT(published, testing::IsSupersetOf({arena.at(0), arena.at(2)}));
  published.clear();
  heap.Free(b);  // Merges backwards into the first block and forwards into the rest.
  EXPECT_THAT(published, testing::Contains(arena.at(0)));
  EXPECT_EQ(CountsOf(heap), (Counts{7 * kLine, 0, 1, 0}));
}

}  // namespace
}  // namespace vrn
