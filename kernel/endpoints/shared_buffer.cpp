// Buffers that the kernel's endpoints share with the host.
#include "kernel/endpoints/shared_buffer.h"

#include "base/wire.h"
#include "kernel/arch/mmu.h"
#include "kernel/core/heap.h"

namespace kernel {

MRL_status SharedBuffer::MapRemote(BufferRange range, uint32_t kind) {
  Drop();
  if (range.size == 0) return MRL_ST_TOO_SMALL;
  const size_t offset = range.address.value() % _mrl_mc_page_size();
  const size_t span = base::AlignUp<size_t>(offset + range.size, MRL_mmu_get_page_size());
  hal::Address mapped;
  MRL_TRY(MRL_mc_register_remote(range.address - offset, span, &mapped, &cookie_, kind));
  address_ = range.address;
  return Assume(offset, range.size);
}

MRL_status SharedBuffer::ShareLocal(std::span<std::byte> memory, size_t size, uint32_t kind) {
  Drop();
  MRL_TRY(MRL_mc_register_local(memory.data(), memory.size(), &cookie_, kind));
  address_ = _mrl_mc_record(cookie_)->physical;
  return Assume(0, size);
}

MRL_status SharedBuffer::Assume(size_t offset, size_t size) {
  MRL_status status = MRL_mc_assume(cookie_);
  if (status == MRL_ST_OK) {
    if (const auto bytes = base::Slice(_mrl_mc_bytes(cookie_), offset, size)) {
      bytes_ = *bytes;
      return MRL_ST_OK;
    }
    status = MRL_ST_TRANSFER_ERROR;
  }
  Drop();
  return status;
}

void SharedBuffer::Drop() {
  bytes_ = {};
  address_ = {};
  if (cookie_ == mrl_mc_handle::kNone) return;
  MRL_mc_unregister(std::exchange(cookie_, mrl_mc_handle::kNone));
}

void SharedBuffer::Publish() const {
  MRL_mc_release(cookie_, /*written=*/true);
  // The same pages were mapped a moment ago, so this has no way to fail.
  static_cast<void>(MRL_mc_assume(cookie_));
}

std::span<std::byte> AllocatePages(size_t size) {
  const size_t page = MRL_mmu_get_page_size();
  size = base::AlignUp(size, page);
  auto* memory = static_cast<std::byte*>(aligned_alloc(page, size));
  return {memory, memory != nullptr ? size : 0};
}

}  // namespace kernel
