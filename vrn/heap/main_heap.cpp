// The camera image's main heap.
#include "vrn/heap/main_heap.h"

#include <cstring>
#include <new>

#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {
constinit vrn::Heap main_heap;
}

size_t BSP_heap_init(void* start, size_t size) {
  const size_t alignment = os::CacheLineSize();
  main_heap = vrn::Heap(alignment, nullptr);
  main_heap.Append(start, size);
  return alignment;
}

void BSP_heap_append(void* start, size_t size) { main_heap.Append(start, size); }

void BSP_heap_multitasking(vrn::Heap::LockFunction lock, vrn::Heap::LockFunction unlock,
                           intptr_t context) {
  vrn::Heap::LockSet(lock, unlock, context);
}

int _vrnHeapInit(void* start, size_t size) {
  BSP_heap_init(start, size);
  return 0;
}

int _vrnHeapAddExtra(void* start, size_t size) {
  BSP_heap_append(start, size);
  return 0;
}

vrn::Heap* general_heap_init(vrn::Heap::BlockHook hook, size_t alignment, void* start,
                             size_t size) {
  void* descriptor = _vrnMalloc(sizeof(vrn::Heap));
  if (descriptor == nullptr) return nullptr;
  auto* heap = new (descriptor) vrn::Heap(alignment, hook);
  heap->Append(start, size);
  return heap;
}

void* _vrnMalloc(size_t size) { return main_heap.Allocate(size); }

void* _vrnCalloc(size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  void* memory = _vrnMalloc(bytes);
  return memory != nullptr ? std::memset(memory, 0, bytes) : nullptr;
}

void _vrnFree(void* memory) { main_heap.Free(memory); }

size_t heap_space_free() { return main_heap.StatisticsGet().free_bytes; }

size_t heap_space_allocated() { return main_heap.StatisticsGet().allocated_bytes; }

void heap_stats(int (*print)(const char* format, ...)) {
  const vrn::Heap::Statistics heap = main_heap.StatisticsGet();
  print("\n    HEAP head node: %p\n", heap.first_block);
  print("         last node: %p\n", heap.rover);
  print("       free memory: %zu [%#zx]\n", heap.free_bytes, heap.free_bytes);
  print("  allocated memory: %zu [%#zx]\n", heap.allocated_bytes, heap.allocated_bytes);
  print("     memory blocks: %zu\n", heap.blocks);
  print("  allocated blocks: %zu\n", heap.allocated_blocks);
  print("      allocated wm: %zu [%#zx]\n", heap.allocated_bytes_watermark,
        heap.allocated_bytes_watermark);
  print("    used blocks wm: %zu\n", heap.allocated_blocks_watermark);
}

// The language's allocators lie in this file, so that an image that has the heap has them too. A
// payload is aligned to a cache line, which serves every type.

namespace {
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/heap";
}

/// Callers do not test the result, so running out is a failed assertion.
void* operator new(size_t size) {
  void* memory = _vrnMalloc(size);
  VRN_ASSERT(memory != nullptr);
  return memory;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, std::align_val_t alignment) {
  VRN_ASSERT(static_cast<size_t>(alignment) <= os::CacheLineSize());
  return operator new(size);
}
/// The forms that answer null take the same heap, so that delete returns what they gave.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return _vrnMalloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return _vrnMalloc(size); }
void operator delete(void* memory) noexcept { _vrnFree(memory); }
void operator delete(void* memory, size_t) noexcept { _vrnFree(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { _vrnFree(memory); }
void operator delete[](void* memory) noexcept { _vrnFree(memory); }
void operator delete[](void* memory, size_t) noexcept { _vrnFree(memory); }

extern "C" {
void* malloc(size_t size) { return _vrnMalloc(size); }
void free(void* memory) { _vrnFree(memory); }
}
