// The block allocator alone, without a lock or an image: how the cost of a request grows with the
// number of free blocks that are too small for it. The free list is kept in order of size, so a
// request walks past every smaller hole, and so does the release that puts the block back.
#include <vector>

#include <benchmark/benchmark.h>

#include "kernel/core/MRLHeap.h"

namespace {

constexpr size_t kHoleSize = 64, kRequest = 256;

/// `holes` free blocks of `kHoleSize` bytes, each between two blocks in use, below the free rest.
class FragmentedHeap {
 public:
  explicit FragmentedHeap(size_t holes) : memory_(2 * holes * (kHoleSize + 8) + 64 * 1024) {
    static_cast<void>(heap_.addToPool(memory_.data(), memory_.size()));
    for (size_t i = 0; i < 2 * holes; ++i) blocks_.push_back(heap_.allocateBlock(kHoleSize));
    for (size_t i = 0; i < blocks_.size(); i += 2) heap_.releaseBlock(blocks_[i]);
  }

  MRLHeap& heap() { return heap_; }

 private:
  std::vector<std::byte> memory_;
  std::vector<void*> blocks_;
  MRLHeap heap_;
};

void MallocAndFreePastHoles(benchmark::State& state) {
  FragmentedHeap fragmented(static_cast<size_t>(state.range(0)));
  MRLHeap& heap = fragmented.heap();
  for (auto _ : state) {
    void* block = heap.allocateBlock(kRequest);
    benchmark::DoNotOptimize(block);
    heap.releaseBlock(block);
  }
  state.SetComplexityN(state.range(0));
}

void MallocAndFreeWithoutHoles(benchmark::State& state) {
  FragmentedHeap fragmented(0);
  MRLHeap& heap = fragmented.heap();
  for (auto _ : state) {
    void* block = heap.allocateBlock(kRequest);
    benchmark::DoNotOptimize(block);
    heap.releaseBlock(block);
  }
}

BENCHMARK(MallocAndFreeWithoutHoles)->Name("malloc + free, no holes");
BENCHMARK(MallocAndFreePastHoles)
    ->Name("malloc + free past small holes")
    ->RangeMultiplier(8)
    ->Range(16, 8192)
    ->Complexity(benchmark::oN);

}  // namespace
