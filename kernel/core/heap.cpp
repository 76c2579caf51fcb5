#include "kernel/core/heap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/mmu.h"
#include "kernel/core/MRLHeap.h"
#include "kernel/core/heap_internal.h"
#include "kernel/core/vm.h"
#include "kernel/interrupts.h"

constinit MRLHeap* gMemoryAllocator = nullptr;

extern "C" {
/// Blocks handed out since start, for a debugger or the board to read: paths that must not
/// allocate are checked by its standing still.
[[gnu::used]] constinit uint64_t _mrl_heap_allocations = 0;
}

namespace kernel::heap {

constinit mrl_lock lock;

namespace {

constexpr size_t kNaturalAlignment = 8;
constexpr size_t kSlidePoolAlignment = 64;

/// Precedes an over-aligned block. The marker lies where a plain block has its header, and no block
/// is large enough to be mistaken for it.
struct AlignedPrefix {
  static constexpr uint64_t kMarker = 0xAB5C155A;

  void* underlying;
  uint64_t marker;
};

constinit MRLHeap kernel_heap;

/// Moves a pool's pages into the heap region, and answers where the pool then lies.
std::span<std::byte> Relocate(std::span<std::byte> pool) {
  const hal::Address old_address = hal::AddressOf(pool.data());
  if (!base::IsAligned(old_address.value() | pool.size(), kSlidePoolAlignment))
    MRL_abort("!ASLRHeapAlign");

  const hal::Address moved =
      MRL_vm_map_device(VmRegion::kHeap, *hal::Translate(old_address), pool.size(), map::kData);
  const auto bytes = moved ? hal::Resolve(moved, pool.size()) : std::nullopt;
  if (!bytes) return pool;
  MRL_mmu_unmap(MRL_mmu_page_for_ptr(old_address), MRL_mmu_pages_for_size(pool.size()));
  return *bytes;
}

void _mrl_malloc_init() {
  kernel_heap = {};
  gMemoryAllocator = &kernel_heap;

  const uint32_t slide = _mrl_patch_heap_slide.Read();
  if (slide != 0) {
    // The gap is never used: it only pushes the pools to a place that depends on the stack guard.
    const uint64_t gap_pages = _mrl_patch__mrl_stack_guard.Read() % slide;
    static_cast<void>(_mrl_vm_region_alloc(VmRegion::kHeap, gap_pages * MRL_mmu_get_page_size()));
  }
  for (std::span<std::byte> pool : {kImageStorage.heap, kImageStorage.extra_heap}) {
    if (pool.empty()) continue;
    if (slide != 0) pool = Relocate(pool);
    static_cast<void>(kernel_heap.addToPool(pool.data(), pool.size()));
  }
}

/// The heap, locked for a scope and built at its first use.
class LockedHeap {
 public:
  LockedHeap() {
    if (gMemoryAllocator == nullptr) _mrl_malloc_init();
  }
  MRLHeap* operator->() const { return &kernel_heap; }
  /// A block, counted.
  void* Take(size_t size) const {
    void* data = kernel_heap.allocateBlock(size);
    if (data != nullptr) ++_mrl_heap_allocations;
    return data;
  }

 private:
  LockGuard guard_{lock};
};

HAL_TOUCHES_POISON void* UnderlyingBlock(void* data) {
  const AlignedPrefix* prefix = static_cast<AlignedPrefix*>(data) - 1;
  return prefix->marker == AlignedPrefix::kMarker ? prefix->underlying : data;
}

}  // namespace

void* Allocate(size_t size) { return LockedHeap().Take(size); }

void* AllocateZeroed(size_t count, size_t size) {
  size_t total;
  if (__builtin_mul_overflow(count, size, &total)) return nullptr;
  void* data = Allocate(total);
  if (data != nullptr) std::memset(data, 0, total);
  return data;
}

void* AllocateAligned(size_t alignment, size_t size) {
  if (!std::has_single_bit(alignment)) return nullptr;
  if (alignment <= kNaturalAlignment) return Allocate(size);

  size_t padded;
  if (__builtin_add_overflow(size, alignment + sizeof(AlignedPrefix) - 1, &padded)) return nullptr;
  void* underlying = Allocate(padded);
  if (underlying == nullptr) return nullptr;
  auto* data = reinterpret_cast<AlignedPrefix*>(
      base::AlignUp(reinterpret_cast<uintptr_t>(underlying) + sizeof(AlignedPrefix), alignment));
  data[-1] = {underlying, AlignedPrefix::kMarker};
  return data;
}

void* Reallocate(void* data, size_t size) {
  if (data == nullptr) return Allocate(size);
  LockedHeap heap;
  if (heap->ResizeInPlace(data, size)) return data;

  void* moved = heap.Take(size);
  if (moved == nullptr) return nullptr;
  const size_t kept = std::min(size, MRLHeap::UsableSize(data));
  hal::Unpoison(data, kept);
  std::memcpy(moved, data, kept);
  heap->releaseBlock(data);
  return moved;
}

void Free(void* data) {
  if (data != nullptr) LockedHeap()->releaseBlock(UnderlyingBlock(data));
}

}  // namespace kernel::heap

size_t MRL_heap_size() { return kernel::heap::kernel_heap.pools().total_size(); }

size_t MRL_heap_free() {
  kernel::LockGuard guard(kernel::heap::lock);
  return kernel::heap::kernel_heap.FreeBytes();
}

MRL_status MRL_heap_add_pool(void* base, size_t length) {
  return kernel::heap::LockedHeap()->addToPool(base, length);
}
