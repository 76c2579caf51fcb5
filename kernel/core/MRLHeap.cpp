#include "kernel/core/MRLHeap.h"

#include <algorithm>
#include <span>

#include "base/arithmetic.h"
#include "hal/memory.h"

MRL_status HeapPoolTable::Add(uintptr_t base, size_t size, Neighbours* neighbours) {
  const Pool added{base, size};
  Pool* below = nullptr;
  Pool* above = nullptr;
  for (Pool& pool : std::span(pools_).first(count_)) {
    if (added.base < pool.end() && pool.base < added.end()) return MRL_ST_ALREADY_ATTACHED;
    if (pool.end() == added.base) below = &pool;
    if (pool.base == added.end()) above = &pool;
  }

  if (below != nullptr && above != nullptr) {
    below->size += size + above->size;
    *above = pools_[--count_];
  } else if (below != nullptr) {
    below->size += size;
  } else if (above != nullptr) {
    *above = {base, size + above->size};
  } else if (count_ < kCapacity) {
    pools_[count_++] = added;
  } else {
    return MRL_ST_NO_MEMORY;
  }
  total_size_ += size;
  *neighbours = {.below = below != nullptr, .above = above != nullptr};
  return MRL_ST_OK;
}

// Headers and free blocks stay poisoned, so that the sanitizer sees any other code touch them.
#pragma clang attribute push([[clang::no_sanitize("address")]], apply_to = function)

/// A header word, then the caller's data. A free block has its list links there instead, and
/// repeats its size in its last word for the block that follows it.
class MRLHeap::Block {
 public:
  static constexpr size_t kAlignment = 8, kHeaderSize = 8, kMinimumSize = 32;

  static Block* At(uintptr_t address) { return reinterpret_cast<Block*>(address); }
  static Block* Holding(void* data) { return At(reinterpret_cast<uintptr_t>(data) - kHeaderSize); }

  /// 0 when no block can be that large.
  static size_t SizeFor(size_t data_size) {
    if (data_size > SIZE_MAX - kHeaderSize - (kAlignment - 1)) return 0;
    return std::max(base::AlignUp(data_size + kHeaderSize, kAlignment), kMinimumSize);
  }

  uintptr_t address() const { return reinterpret_cast<uintptr_t>(this); }
  void* data() { return &smaller; }
  size_t size() const { return header_ & ~(kFree | kPreviousFree); }
  bool is_free() const { return (header_ & kFree) != 0; }
  bool previous_is_free() const { return (header_ & kPreviousFree) != 0; }

  Block* next() const { return At(address() + size()); }
  /// Only when that one is free.
  Block* previous() const { return At(address() - reinterpret_cast<const size_t*>(this)[-1]); }

  /// Starts a block in use whose predecessor is in use too.
  Block* Init(size_t size) {
    header_ = size;
    return this;
  }
  void Resize(size_t size) { header_ = size | (header_ & (kFree | kPreviousFree)); }

  void MarkFree() {
    header_ |= kFree;
    next()->header_ |= kPreviousFree;
    reinterpret_cast<size_t*>(next())[-1] = size();
  }
  void MarkInUse() {
    header_ &= ~kFree;
    next()->header_ &= ~kPreviousFree;
  }

 private:
  static constexpr size_t kFree = 1, kPreviousFree = 2;

  size_t header_;

 public:
  // Neighbours in the free list.
  Block* smaller;
  Block* larger;
};

MRL_status MRLHeap::addToPool(void* base, size_t size) {
  const auto start = reinterpret_cast<uintptr_t>(base);
  if (base == nullptr || size < kMinimumPoolSize || start + size < start)
    return MRL_ST_BAD_ARGUMENT;
  HeapPoolTable::Neighbours neighbours;
  if (const MRL_status status = pools_.Add(start, size, &neighbours); status != MRL_ST_OK)
    return status;

  const auto first_block = [](uintptr_t pool_start) {
    return Block::At(base::AlignUp(pool_start, Block::kAlignment));
  };
  const auto end_block = [](uintptr_t pool_end) {
    return Block::At(base::AlignDown(pool_end, Block::kAlignment) - Block::kMinimumSize);
  };

  // The new space starts at the end block of a pool below it, and runs up to the first block of one
  // above.
  Block* const block = neighbours.below ? end_block(start) : first_block(start)->Init(0);
  Block* const limit = neighbours.above ? first_block(start + size)
                                        : end_block(start + size)->Init(Block::kMinimumSize);
  block->Resize(limit->address() - block->address());
  hal::Poison(base, size);
  Release(block);
  return MRL_ST_OK;
}

void* MRLHeap::allocateBlock(size_t size) {
  const size_t needed = Block::SizeFor(size);
  if (needed == 0) return nullptr;
  Block* block = smallest_free_;
  while (block != nullptr && block->size() < needed) block = block->larger;
  if (block == nullptr) return nullptr;

  Remove(block);
  if (block->size() - needed >= Block::kMinimumSize) {
    Block* const remainder = block;
    remainder->Resize(remainder->size() - needed);
    block = remainder->next()->Init(needed);
    remainder->MarkFree();
    Insert(remainder);
  }
  block->MarkInUse();
  hal::Unpoison(block->data(), size);
  return block->data();
}

void MRLHeap::releaseBlock(void* data) { Release(Block::Holding(data)); }

bool MRLHeap::ResizeInPlace(void* data, size_t size) {
  const size_t needed = Block::SizeFor(size);
  if (needed == 0) return false;
  Block* const block = Block::Holding(data);
  if (block->size() < needed) {
    Block* const next = block->next();
    if (!next->is_free() || block->size() + next->size() < needed) return false;
    Remove(next);
    block->Resize(block->size() + next->size());
    block->MarkInUse();
  }
  if (const size_t spare = block->size() - needed; spare >= Block::kMinimumSize) {
    block->Resize(needed);
    Release(block->next()->Init(spare));
  }
  hal::Poison(data, UsableSize(data));
  hal::Unpoison(data, size);
  return true;
}

size_t MRLHeap::UsableSize(void* data) { return Block::Holding(data)->size() - Block::kHeaderSize; }

size_t MRLHeap::FreeBytes() const {
  size_t total = 0;
  for (const Block* block = smallest_free_; block != nullptr; block = block->larger)
    total += block->size();
  return total;
}

void MRLHeap::Release(Block* block) {
  hal::Poison(block, block->size());
  if (Block* const next = block->next(); next->is_free()) {
    Remove(next);
    block->Resize(block->size() + next->size());
  }
  if (block->previous_is_free()) {
    Block* const previous = block->previous();
    Remove(previous);
    previous->Resize(previous->size() + block->size());
    block = previous;
  }
  block->MarkFree();
  Insert(block);
}

// Before its equals, so that the most recently freed is reused first.
void MRLHeap::Insert(Block* block) {
  Block* smaller = nullptr;
  Block* larger = smallest_free_;
  while (larger != nullptr && larger->size() < block->size()) {
    smaller = larger;
    larger = larger->larger;
  }
  block->smaller = smaller;
  block->larger = larger;
  (smaller != nullptr ? smaller->larger : smallest_free_) = block;
  if (larger != nullptr) larger->smaller = block;
}

void MRLHeap::Remove(Block* block) {
  (block->smaller != nullptr ? block->smaller->larger : smallest_free_) = block->larger;
  if (block->larger != nullptr) block->larger->smaller = block->smaller;
}

#pragma clang attribute pop
