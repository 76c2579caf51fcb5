// The allocator. Headers and free payloads stay poisoned, and so does what rounding adds to an
// allocation, so the sanitizer sees overruns and uses after release.
#include "vrn/heap/general_heap.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "hal/memory.h"

namespace vrn {
namespace {

// Flags in the low bits of a block's tag.
constexpr uintptr_t kAllocated = 1;
/// Cut from the block before it, with which it may therefore merge.
constexpr uintptr_t kFollowsPrevious = 2;

struct HeapLock {
  Heap::LockFunction lock;
  Heap::LockFunction unlock;
  intptr_t context;
};
constinit HeapLock heap_lock{};

class [[nodiscard]] Guard {
 public:
  Guard() {
    if (heap_lock.lock != nullptr) heap_lock.lock(heap_lock.context);
  }
  ~Guard() {
    if (heap_lock.unlock != nullptr) heap_lock.unlock(heap_lock.context);
  }
};

uintptr_t NumberOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

}  // namespace

struct Heap::Block {
  HAL_TOUCHES_POISON bool IsFree() const { return (tag & kAllocated) == 0; }
  HAL_TOUCHES_POISON bool FollowsPrevious() const { return (tag & kFollowsPrevious) != 0; }
  HAL_TOUCHES_POISON void Set(uintptr_t new_tag, Block* before, Block* after, size_t payload_size) {
    tag = new_tag;
    previous = before;
    next = after;
    size = payload_size;
  }

  uintptr_t tag;  ///< The payload's address, and the flags.
  Block* previous;
  Block* next;
  size_t size;  ///< Of the payload.
};

void Heap::LockSet(LockFunction lock, LockFunction unlock, intptr_t context) {
  heap_lock = {lock, unlock, context};
}

std::byte* Heap::PayloadOf(Block* block) const {
  return reinterpret_cast<std::byte*>(block) + alignment_;
}

void Heap::Publish(Block* block) const {
  if (hook_ != nullptr && block != nullptr) hook_(block, alignment_);
}

HAL_TOUCHES_POISON void Heap::Append(void* start, size_t size) {
  const size_t padding = base::AlignUp(NumberOf(start), alignment_) - NumberOf(start);
  if (size <= padding + alignment_) return;
  auto* block = reinterpret_cast<Block*>(static_cast<std::byte*>(start) + padding);
  hal::Poison(block, size - padding);

  const Guard guard;
  Block* last = rover_;
  while (last != nullptr && last->next != nullptr) last = last->next;
  block->Set(NumberOf(PayloadOf(block)), last, nullptr, size - padding - alignment_);
  if (last != nullptr) {
    last->next = block;
  } else {
    first_ = rover_ = block;
  }
  lowest_ = std::min(lowest_, NumberOf(PayloadOf(block)));
  highest_ = std::max(highest_, NumberOf(start) + size);
  statistics_.free_bytes += block->size;
  ++statistics_.blocks;
  Publish(block);
  Publish(last);
}

HAL_TOUCHES_POISON Heap::Block* Heap::FindFree(size_t size) const {
  if (rover_ == nullptr) return nullptr;
  Block* block = rover_;
  do {
    if (block->IsFree() && block->size >= size) return block;
    block = block->next != nullptr ? block->next : first_;
  } while (block != rover_);
  return nullptr;
}

/// Cuts `block` to `size`; the rest becomes a free block behind it.
HAL_TOUCHES_POISON void Heap::Split(Block* block, size_t size) {
  auto* rest = reinterpret_cast<Block*>(PayloadOf(block) + size);
  rest->Set(NumberOf(PayloadOf(rest)) | kFollowsPrevious, block, block->next,
            block->size - size - alignment_);
  if (rest->next != nullptr) rest->next->previous = rest;
  block->next = rest;
  block->size = size;
  ++statistics_.blocks;
  statistics_.free_bytes -= alignment_;
  Publish(rest);
  Publish(rest->next);
}

HAL_TOUCHES_POISON void* Heap::Allocate(size_t size) {
  const size_t need = base::AlignUp(size, alignment_);
  if (need < size) return nullptr;

  const Guard guard;
  Block* block = FindFree(need);
  if (block == nullptr) return nullptr;
  if (block->size > alignment_ + need) Split(block, need);
  rover_ = block->next != nullptr ? block->next : first_;
  block->tag |= kAllocated;
  Publish(block);

  Statistics& counts = statistics_;
  counts.free_bytes -= block->size;
  counts.allocated_bytes += block->size;
  ++counts.allocated_blocks;
  counts.allocated_bytes_watermark =
      std::max(counts.allocated_bytes_watermark, counts.allocated_bytes);
  counts.allocated_blocks_watermark =
      std::max(counts.allocated_blocks_watermark, counts.allocated_blocks);
  hal::Unpoison(PayloadOf(block), size);
  return PayloadOf(block);
}

/// Merges a free block with the one behind it, if that is free and of the same region.
HAL_TOUCHES_POISON bool Heap::AbsorbNext(Block* block) {
  Block* next = block != nullptr && block->IsFree() ? block->next : nullptr;
  if (next == nullptr || !next->IsFree() || !next->FollowsPrevious()) return false;
  block->size += alignment_ + next->size;
  block->next = next->next;
  if (block->next != nullptr) block->next->previous = block;
  --statistics_.blocks;
  statistics_.free_bytes += alignment_;
  return true;
}

HAL_TOUCHES_POISON void Heap::Free(void* payload) {
  const uintptr_t address = NumberOf(payload);
  if (address < lowest_ || address > highest_ || !base::IsAligned(address, alignment_)) return;

  const Guard guard;
  auto* block = reinterpret_cast<Block*>(static_cast<std::byte*>(payload) - alignment_);
  if ((block->tag & ~kFollowsPrevious) != (address | kAllocated)) return;
  block->tag &= ~kAllocated;
  Publish(block);
  hal::Poison(payload, block->size);
  --statistics_.allocated_blocks;
  statistics_.allocated_bytes -= block->size;
  statistics_.free_bytes += block->size;

  if (AbsorbNext(block->previous)) block = block->previous;
  AbsorbNext(block);
  Publish(block->previous);
  Publish(block);
  Publish(block->next);
  rover_ = block;
}

Heap::Statistics Heap::StatisticsGet() const {
  const Guard guard;
  Statistics statistics = statistics_;
  statistics.first_block = first_;
  statistics.rover = rover_;
  return statistics;
}

}  // namespace vrn
