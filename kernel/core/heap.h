// The kernel heap behind `malloc`, `calloc`, `realloc`, `aligned_alloc`, `free` and `new`.
//
// For threads and boot code only. Blocks are aligned to 8 bytes. Every failure gives null, but for
// a plain `new`, which stops the system: use `new (std::nothrow)` where the caller can go on.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "kernel/status.h"

/// Bytes of all pools; 0 before the first allocation.
size_t MRL_heap_size();
/// Bytes of all free blocks.
size_t MRL_heap_free();
/// Gives the heap a range of 4,096 bytes or more for good.
[[nodiscard]] MRL_status MRL_heap_add_pool(void* base, size_t length);
