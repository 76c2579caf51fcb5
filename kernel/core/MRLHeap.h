// A boundary-tag allocator over up to eight pools. Its one free list is kept in order of size, so
// the first fit is the best fit; a release merges with both neighbours in constant time.
//
// It takes no lock: its owner serialises the calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/status.h"

/// The ranges that a heap owns. Ranges that touch are kept as one.
class HeapPoolTable {
 public:
  static constexpr size_t kCapacity = 8;

  /// Which ends of a new range touch a range already owned.
  struct Neighbours {
    bool below = false;
    bool above = false;
  };

  constexpr void init() { *this = {}; }
  [[nodiscard]] MRL_status Add(uintptr_t base, size_t size, Neighbours* neighbours);
  size_t count() const { return count_; }
  size_t total_size() const { return total_size_; }

 private:
  struct Pool {
    uintptr_t base = 0;
    size_t size = 0;

    uintptr_t end() const { return base + size; }
  };

  std::array<Pool, kCapacity> pools_{};
  size_t count_ = 0;
  size_t total_size_ = 0;
};

class MRLHeap {
 public:
  static constexpr size_t kMinimumPoolSize = 4096;

  /// Fails for a null or short range, one that overlaps a pool, and a ninth separate one.
  [[nodiscard]] MRL_status addToPool(void* base, size_t size);

  /// At least `size` bytes, aligned to 8; null when no free block is large enough. Never inlined,
  /// so that every allocation is a call the benchmarks can count, however the image is optimised.
  [[nodiscard, gnu::noinline]] void* allocateBlock(size_t size);
  void releaseBlock(void* data);
  /// Grows or shrinks a block where it lies; false when what follows it is in the way.
  [[nodiscard]] bool ResizeInPlace(void* data, size_t size);
  static size_t UsableSize(void* data);

  size_t FreeBytes() const;
  const HeapPoolTable& pools() const { return pools_; }

 private:
  class Block;

  void Insert(Block* block);
  void Remove(Block* block);
  void Release(Block* block);

  HeapPoolTable pools_;
  Block* smallest_free_ = nullptr;
};

/// The kernel heap; null until its first use.
extern MRLHeap* gMemoryAllocator;
