// The framework's bounded queue: a ring in the caller's buffer under a kernel lock, with semaphores
// for those who wait on it and for those who watch it among other things.
//
// Semaphores do not count, so every change signals each condition that still holds: the next waiter
// is passed on, and one that finds its condition gone waits again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/lock.h"
#include "kernel/core/semaphore.h"

enum vrnQueueWatcher : uint32_t {
  kVrnQueueDataAvailable = 0,
  kVrnQueueSpaceAvailable = 1,
  kVrnQueueBecameFull = 2,
  kVrnQueueBecameEmpty = 3,
  kVrnQueueWatcherKinds,
};

struct _vrn_queue {
  std::byte* buffer = nullptr;
  size_t element_size = 0;
  uint32_t capacity = 0;
  uint32_t read_index = 0;
  uint32_t write_index = 0;
  bool full = false;  ///< Tells full from empty when the indices are equal.
  mrl_lock lock;
  mrl_semaphore not_empty;
  mrl_semaphore not_full;
  std::array<mrl_semaphore*, kVrnQueueWatcherKinds> watchers{};
};

/// The first `initial_count` elements of `buffer` are in the queue from the start.
MRL_status vrnQueueInit(_vrn_queue* queue, size_t element_size, uint32_t capacity, void* buffer,
                        uint32_t initial_count);

// Without waiting (MRL_ST_FULL, MRL_ST_EMPTY), without a limit, and for at most `timeout` of the
// image's time-out units (MRL_ST_TIMED_OUT).
[[nodiscard]] MRL_status vrnQueueEnqueue(_vrn_queue* queue, const void* element);
MRL_status vrnQueueEnqueuew(_vrn_queue* queue, const void* element);
[[nodiscard]] MRL_status vrnQueueEnqueuet(_vrn_queue* queue, const void* element, int timeout);
[[nodiscard]] MRL_status vrnQueueDequeue(_vrn_queue* queue, void* element);
MRL_status vrnQueueDequeuew(_vrn_queue* queue, void* element);
[[nodiscard]] MRL_status vrnQueueDequeuet(_vrn_queue* queue, void* element, int timeout);

/// Null removes the watcher. It is signalled at once if its condition holds.
void vrnQueueRegisterSema(_vrn_queue* queue, mrl_semaphore* semaphore, vrnQueueWatcher kind);
uint32_t vrnQueueCount(_vrn_queue* queue);
