// The heap over host memory from which an image serves itself when it plays its own host.
// Each port defines these on its own allocator.
#pragma once

#include <cstddef>

#include "hal/address.h"

void sm_init();
/// Aligned to 64 bytes; null when the heap is exhausted.
[[nodiscard]] hal::Address sm_malloc(size_t size);
void sm_free(hal::Address block);
void sm_info(hal::Address* base, size_t* size);
