// A next-fit allocator over one or more regions. Each block has a header of one alignment unit (a
// cache line) and a payload of whole units, so cache maintenance on a payload never touches a
// neighbour. One lock serialises all heaps once the kernel runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn {

class Heap {
 public:
  /// Called after a block's header was written, for heaps that must clean it from the cache.
  using BlockHook = void (*)(void* header, size_t size);
  using LockFunction = void (*)(intptr_t context);

  struct Statistics {
    const void* first_block;
    const void* rover;
    size_t free_bytes, allocated_bytes, allocated_bytes_watermark;
    size_t blocks, allocated_blocks, allocated_blocks_watermark;
  };

  constexpr Heap() = default;
  /// `alignment` is a power of two, 32 or more; `hook` may be null.
  constexpr Heap(size_t alignment, BlockHook hook) : alignment_(alignment), hook_(hook) {}

  /// Adds a region, whose blocks never merge with another's. One too small for a block is ignored.
  void Append(void* start, size_t size);
  [[nodiscard]] void* Allocate(size_t size);
  /// Ignores anything but a live allocation.
  void Free(void* payload);
  Statistics StatisticsGet() const;

  /// Installs the lock of all heaps; nulls remove it.
  static void LockSet(LockFunction lock, LockFunction unlock, intptr_t context);

 private:
  struct Block;

  Block* FindFree(size_t size) const;
  void Split(Block* block, size_t size);
  bool AbsorbNext(Block* block);
  void Publish(Block* block) const;
  std::byte* PayloadOf(Block* block) const;

  size_t alignment_ = 0;
  BlockHook hook_ = nullptr;
  Block* first_ = nullptr;
  Block* rover_ = nullptr;
  /// No payload lies outside these bounds.
  uintptr_t lowest_ = UINTPTR_MAX;
  uintptr_t highest_ = 0;
  Statistics statistics_{};
};

}  // namespace vrn

/// A further heap, whose descriptor comes from the main heap; null when that is full.
vrn::Heap* general_heap_init(vrn::Heap::BlockHook hook, size_t alignment, void* start, size_t size);
inline void* general_malloc(vrn::Heap* heap, size_t size) { return heap->Allocate(size); }
inline void general_free(vrn::Heap* heap, void* memory) { heap->Free(memory); }
