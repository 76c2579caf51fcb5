// The standard names of the kernel heap. Only images link this file: in any other program these
// definitions would replace the C library's.
#include <cstdlib>
#include <new>

#include "kernel/abort.h"
#include "kernel/core/heap_internal.h"

namespace heap = kernel::heap;

extern "C" {
void* malloc(size_t size) { return heap::Allocate(size); }
void* calloc(size_t count, size_t size) { return heap::AllocateZeroed(count, size); }
void* aligned_alloc(size_t alignment, size_t size) {
  return heap::AllocateAligned(alignment, size);
}
void* realloc(void* data, size_t size) { return heap::Reallocate(data, size); }
void free(void* data) { heap::Free(data); }
}

namespace {

/// The compiler takes a plain `new` to succeed, so a null must not reach its caller.
void* Required(void* data, size_t size) {
  if (data == nullptr) MRL_abort("!new: %zu", size);
  return data;
}

void* AllocateAligned(size_t size, std::align_val_t alignment) {
  return heap::AllocateAligned(static_cast<size_t>(alignment), size);
}

}  // namespace

void* operator new(size_t size) { return Required(heap::Allocate(size), size); }
void* operator new[](size_t size) { return Required(heap::Allocate(size), size); }
void* operator new(size_t size, std::align_val_t alignment) {
  return Required(AllocateAligned(size, alignment), size);
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return Required(AllocateAligned(size, alignment), size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept { return heap::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return heap::Allocate(size); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

void operator delete(void* data) noexcept { heap::Free(data); }
void operator delete[](void* data) noexcept { heap::Free(data); }
void operator delete(void* data, size_t) noexcept { heap::Free(data); }
void operator delete[](void* data, size_t) noexcept { heap::Free(data); }
void operator delete(void* data, std::align_val_t) noexcept { heap::Free(data); }
void operator delete[](void* data, std::align_val_t) noexcept { heap::Free(data); }
void operator delete(void* data, size_t, std::align_val_t) noexcept { heap::Free(data); }
void operator delete[](void* data, size_t, std::align_val_t) noexcept { heap::Free(data); }
