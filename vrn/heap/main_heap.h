// Setting up the camera image's main heap, the one behind vrn/os/heap.h, `new` and `malloc`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/heap/general_heap.h"
#include "vrn/os/heap.h"

/// Starts the heap afresh over one region; answers its alignment, a cache line.
size_t BSP_heap_init(void* start, size_t size);
void BSP_heap_append(void* start, size_t size);
/// Installs the lock of all heaps, for instance (os::Lock, os::Unlock, mutex); nulls remove it.
void BSP_heap_multitasking(vrn::Heap::LockFunction lock, vrn::Heap::LockFunction unlock,
                           intptr_t context);

// The framework's names for the first two; both answer 0.
int _vrnHeapInit(void* start, size_t size);
int _vrnHeapAddExtra(void* start, size_t size);
