// The book-keeping of one virtual-memory region: its ranges of pages, free or in use, in address
// order. It neither maps nor locks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/intrusive_list.h"

namespace kernel {

struct PageRange {
  uint64_t first = 0;
  uint64_t count = 0;

  constexpr uint64_t end() const { return first + count; }
  constexpr bool Holds(PageRange other) const {
    return other.first >= first && other.first < end() && other.count <= end() - other.first;
  }
  constexpr bool Overlaps(PageRange other) const {
    return first < other.end() && other.first < end();
  }
};

struct VmBlock {
  PageRange pages;
  uint64_t references = 0;  ///< None: the block is free.
  base::ListLink<VmBlock> link;

  constexpr bool is_free() const { return references == 0; }
};

using VmBlockList = base::IntrusiveList<VmBlock, &VmBlock::link>;

/// Block records that describe nothing. It takes more from the heap and never gives them back.
class VmBlockPool {
 public:
  void Seed(std::span<VmBlock> blocks);
  /// Makes sure that `count` takes will succeed.
  [[nodiscard]] bool Reserve(size_t count);
  VmBlock& Take(PageRange pages, uint64_t references);
  void Return(VmBlock& block) { spare_.PushFront(block); }

 private:
  VmBlockList spare_;
};

class VmRegionBlocks {
 public:
  const VmBlockList& blocks() const { return blocks_; }
  bool empty() const { return blocks_.empty(); }
  bool Overlaps(PageRange pages) const;
  /// Whether the first and the last page both lie in blocks of this region.
  bool Spans(PageRange pages) const;
  VmBlock* BlockHolding(PageRange pages) const;

  // These three fail only for want of block records, or of space.
  [[nodiscard]] bool Add(VmBlockPool& pool, PageRange pages, bool free);
  /// Best fit; the lowest among equals. The range starts with one reference.
  [[nodiscard]] std::optional<uint64_t> Allocate(VmBlockPool& pool, uint64_t count);
  /// Cuts `pages` out of `block` and merges them with free neighbours. The rest stays in use.
  [[nodiscard]] bool Free(VmBlockPool& pool, VmBlock& block, PageRange pages);

 private:
  /// Keeps the first `count` pages in `block` and answers a new block for the others.
  VmBlock& Split(VmBlockPool& pool, VmBlock& block, uint64_t count);
  void MergeWithNextIfFree(VmBlockPool& pool, VmBlock* block);

  VmBlockList blocks_;
};

}  // namespace kernel
