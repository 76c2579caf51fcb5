// The kernel heap under its own names. malloc.cpp gives it the C library's, inside images only.
#pragma once

#include <cstddef>

#include "kernel/core/lock.h"

namespace kernel::heap {

/// Its holder may go on allocating, even with IRQs masked.
extern mrl_lock lock;

[[nodiscard]] void* Allocate(size_t size);
[[nodiscard]] void* AllocateZeroed(size_t count, size_t size);
[[nodiscard]] void* AllocateAligned(size_t alignment, size_t size);
/// Not for blocks of `AllocateAligned`.
[[nodiscard]] void* Reallocate(void* data, size_t size);
void Free(void* data);

}  // namespace kernel::heap
