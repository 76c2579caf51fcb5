/*
 * Keeps two fixed tables of shared blocks and checks each message buffer against them. MapPeer and
 * UnmapPeer work on the peer's table, AllocateOwn and FreeOwn on this side's. Resolve raises a
 * peer block's refCount for a buffer that comes in, and Describe lowers it when the buffer goes
 * out. A peer's block that is unmapped while still held keeps its slot until DropUnheldPeers finds
 * its count at zero.
 */
#include "vrn/link/BusBlocks.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/fourcc.h"
#include "base/wire.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/mmu.h"

namespace vrn {
namespace {
constexpr uint32_t kBlockTag = base::FourCc("EPSM");
}

// The host grants whole pages, and tells the side that maps a block that size.
bool BusBlocks::ShareMemInfoItem::Holds(uint64_t offset, uint64_t length) const {
  // Were pages 4,096 bytes, a block of 5,000 would hold offset 8,000 with length 192, but not with
  // 193.
  return mapped && base::Fits(offset, length, base::AlignUp<uint64_t>(size, CMMU::wiringPageSize));
}

BusBlocks::BusBlocks(bool mask_handles)
    : handle_mask_(mask_handles ? ~wire::kBusPeerBlock : UINT32_MAX) {}

std::optional<uint32_t> BusBlocks::FreeSlot(const Table& table) {
  const auto slot = std::ranges::find(table, false, &ShareMemInfoItem::in_use);
  if (slot == table.end()) return std::nullopt;
  return slot - table.begin();
}

std::optional<uint32_t> BusBlocks::FreeOwnSlot() const { return FreeSlot(own_); }

bool BusBlocks::AllocateOwn(uint32_t slot, uint64_t size) {
  uint32_t handle = 0;
  const hal::Address address = CSharedMemory::instance->Malloc(size, kBlockTag, &handle);
  if (!address) return false;
  own_[slot] = {.handle = handle, .size = size, .pBase = address, .mapped = true, .in_use = true};
  return true;
}

auto BusBlocks::Own(uint32_t slot) const -> const ShareMemInfoItem* {
  return slot < kSlots && own_[slot].in_use ? &own_[slot] : nullptr;
}

void BusBlocks::FreeOwn(uint32_t slot) {
  CSharedMemory::instance->Free(own_[slot].pBase);
  own_[slot] = {};
}

bool BusBlocks::MapPeer(uint32_t handle) {
  const std::optional<uint32_t> slot = FreeSlot(peers_);
  // The slot is sought before the host is asked, so a full table leaves no mapping without an
  // entry.
  if (!slot) return false;
  size_t size = 0;
  const hal::Address address = CSharedMemory::instance->Remap(handle, &size);
  if (!address) return false;
  peers_[*slot] = {
      .handle = handle, .size = size, .pBase = address, .mapped = true, .in_use = true};
  return true;
}

void BusBlocks::Unmap(ShareMemInfoItem& block) {
  // A block unmapped while held comes here again through DropUnheldPeers; the flag prevents a
  // second UnRemap.
  if (block.mapped) CSharedMemory::instance->UnRemap(block.pBase);
  block.mapped = false;
  if (block.refCount == 0) block = {};
}

bool BusBlocks::UnmapPeer(uint32_t handle, uint64_t size) {
  for (ShareMemInfoItem& block : peers_) {
    if (!block.mapped || block.handle != handle || block.size < size) continue;
    Unmap(block);
    return true;
  }
  return false;
}

void BusBlocks::DropUnheldPeers() {
  for (ShareMemInfoItem& block : peers_) {
    if (block.refCount == 0) Unmap(block);
  }
}

bool BusBlocks::HasPeers() const { return std::ranges::any_of(peers_, &ShareMemInfoItem::in_use); }

std::optional<uint32_t> BusBlocks::Find(const Table& table, const Reference& reference) const {
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    // XOR leaves the bits in which the handles differ, and the mask drops those that do not count.
    // Empty slots have handle 0 but are not mapped, so Holds rejects them.
    const bool same_handle = ((table[slot].handle ^ reference.handle) & handle_mask_) == 0;
    if (same_handle && table[slot].Holds(reference.offset, reference.size)) return slot;
  }
  return std::nullopt;
}

std::optional<BusBuffer> BusBlocks::Resolve(const Reference& reference) {
  if (const auto slot = Find(peers_, reference)) {
    ShareMemInfoItem& block = peers_[*slot];
    ++block.refCount;
    return BusBuffer{block.pBase + reference.offset, reference.size, *slot | wire::kBusPeerBlock};
  }
  if (const auto slot = Find(own_, reference)) {
    return BusBuffer{own_[*slot].pBase + reference.offset, reference.size, *slot};
  }
  return std::nullopt;
}

auto BusBlocks::Describe(const BusBuffer& buffer) -> std::optional<Reference> {
  if (!buffer.address) return Reference{};  // It arrived unresolved, and goes back so.
  const bool of_peer = buffer.index & wire::kBusPeerBlock;
  const uint32_t slot = buffer.index & ~wire::kBusPeerBlock;
  if (slot >= kSlots) return std::nullopt;

  ShareMemInfoItem& block = of_peer ? peers_[slot] : own_[slot];
  // Lowered before the check below, so that a refused buffer is released too. Own blocks stay at
  // zero, and the test keeps them from wrapping.
  if (block.refCount > 0) --block.refCount;
  // An address below the block wraps: base 0x1000 and address 0xFF0 give 2^64 - 16, far beyond its
  // end.
  const uint64_t offset = buffer.address - block.pBase;
  if (!block.Holds(offset, buffer.size)) return std::nullopt;
  return Reference{block.handle | (of_peer ? wire::kBusPeerBlock : 0), offset, buffer.size};
}

}  // namespace vrn
