#include "rig/hosts/vrn/host_memory.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace rig {

HostMemory::HostMemory(Board& board, uint32_t base, uint32_t size)
    : board_(board), base_(base), size_(size) {}

uint32_t HostMemory::TryAllocate(uint64_t size) {
  const uint64_t need = base::AlignUp<uint64_t>(std::max<uint64_t>(size, 1), kPageSize);
  uint64_t candidate = base_;
  for (const auto& [address, taken] : allocations_) {
    if (candidate + need <= address) break;
    candidate = uint64_t{address} + taken;
  }
  if (!base::Fits(candidate - base_, need, size_)) return 0;
  allocations_[candidate] = need;
  return candidate;
}

uint32_t HostMemory::Allocate(uint64_t size) {
  const uint32_t address = TryAllocate(size);
  if (address == 0) Fail("the host has no room for %lu bytes", size);
  return address;
}

void HostMemory::Free(uint32_t address) { allocations_.erase(address); }

std::span<std::byte> HostMemory::Bytes(uint32_t address, size_t length) {
  return board_.bus().Bytes(address, length);
}

void HostMemory::WriteBytes(uint32_t address, std::span<const std::byte> bytes) {
  std::ranges::copy(bytes, Bytes(address, bytes.size()).begin());
}

std::optional<HostMemory::Block> HostMemory::CreateBlock(uint32_t size, uint32_t tag_word) {
  const uint32_t address = TryAllocate(size);
  if (address == 0) return std::nullopt;
  const uint32_t handle = next_handle_++;
  return blocks_[handle] = {handle, address, size, tag_word, 1};
}

std::optional<HostMemory::Block> HostMemory::MapBlock(uint32_t handle) {
  const auto found = blocks_.find(handle);
  if (found == blocks_.end()) return std::nullopt;
  ++found->second.users;
  return found->second;
}

void HostMemory::ReleaseBlock(uint32_t address) {
  const auto found = std::ranges::find_if(
      blocks_, [&](const auto& entry) { return entry.second.address == address; });
  if (found == blocks_.end()) {
    Fail("an image freed %#x, where no shared block starts", address);
  } else if (--found->second.users == 0) {
    Free(address);
    blocks_.erase(found);
  }
}

}  // namespace rig
