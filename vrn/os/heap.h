// The framework heap, which `new` and `delete` also end in: vrn/heap under the camera's kernel, the
// kernel's own heap otherwise. Allocation may block, so interrupt handlers must not use it.
#pragma once

#include <cstddef>

/// Uninitialised memory, or null.
[[nodiscard]] void* _vrnMalloc(size_t size);
/// Zeroed memory; null also when `count` x `size` overflows.
[[nodiscard]] void* _vrnCalloc(size_t count, size_t size);
/// Ignores null.
void _vrnFree(void* memory);

size_t heap_space_free();
size_t heap_space_allocated();
/// Prints the heap's statistics.
void heap_stats(int (*print)(const char* format, ...));
