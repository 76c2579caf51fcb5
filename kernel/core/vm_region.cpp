#include "kernel/core/vm_region.h"

#include <new>

namespace kernel {

void VmBlockPool::Seed(std::span<VmBlock> blocks) {
  for (VmBlock& block : blocks) Return(block);
}

bool VmBlockPool::Reserve(size_t count) {
  for (size_t spare = spare_.Count(); spare < count; ++spare) {
    auto* block = new (std::nothrow) VmBlock;
    if (block == nullptr) return false;
    Return(*block);
  }
  return true;
}

VmBlock& VmBlockPool::Take(PageRange pages, uint64_t references) {
  return *spare_.PopFront() = {.pages = pages, .references = references};
}

bool VmRegionBlocks::Overlaps(PageRange pages) const {
  for (const VmBlock& block : blocks_) {
    if (block.pages.Overlaps(pages)) return true;
  }
  return false;
}

bool VmRegionBlocks::Spans(PageRange pages) const {
  return pages.count != 0 && Overlaps({pages.first, 1}) && Overlaps({pages.end() - 1, 1});
}

VmBlock* VmRegionBlocks::BlockHolding(PageRange pages) const {
  for (VmBlock& block : blocks_) {
    if (block.pages.Holds(pages)) return &block;
  }
  return nullptr;
}

bool VmRegionBlocks::Add(VmBlockPool& pool, PageRange pages, bool free) {
  if (!pool.Reserve(1)) return false;
  blocks_.InsertSorted(pool.Take(pages, free ? 0 : 1), [](const VmBlock& a, const VmBlock& b) {
    return a.pages.first < b.pages.first;
  });
  return true;
}

std::optional<uint64_t> VmRegionBlocks::Allocate(VmBlockPool& pool, uint64_t count) {
  if (count == 0 || !pool.Reserve(1)) return std::nullopt;
  VmBlock* best = nullptr;
  for (VmBlock& block : blocks_) {
    if (!block.is_free() || block.pages.count < count) continue;
    if (best == nullptr || block.pages.count < best->pages.count) best = &block;
  }
  if (best == nullptr) return std::nullopt;
  if (best->pages.count > count) Split(pool, *best, count);
  best->references = 1;
  return best->pages.first;
}

bool VmRegionBlocks::Free(VmBlockPool& pool, VmBlock& block, PageRange pages) {
  const uint64_t leading = pages.first - block.pages.first;
  const uint64_t trailing = block.pages.end() - pages.end();
  if (!pool.Reserve((leading != 0) + (trailing != 0))) return false;

  VmBlock& freed = leading != 0 ? Split(pool, block, leading) : block;
  if (trailing != 0) Split(pool, freed, pages.count);
  freed.references = 0;
  MergeWithNextIfFree(pool, &freed);
  MergeWithNextIfFree(pool, VmBlockList::Previous(freed));
  return true;
}

VmBlock& VmRegionBlocks::Split(VmBlockPool& pool, VmBlock& block, uint64_t count) {
  VmBlock& rest =
      pool.Take({block.pages.first + count, block.pages.count - count}, block.references);
  block.pages.count = count;
  blocks_.InsertBefore(VmBlockList::Next(block), rest);
  return rest;
}

void VmRegionBlocks::MergeWithNextIfFree(VmBlockPool& pool, VmBlock* block) {
  if (block == nullptr || !block->is_free()) return;
  VmBlock* next = VmBlockList::Next(*block);
  if (next == nullptr || !next->is_free() || next->pages.first != block->pages.end()) return;
  block->pages.count += next->pages.count;
  blocks_.Remove(*next);
  pool.Return(*next);
}

}  // namespace kernel
