// A bounded queue of fixed-size items for any number of producers and consumers.
//
// Adding and taking neither lock nor allocate, so interrupt handlers may do both: a position is
// claimed by compare-and-swap, and a flag in each cell says whether its item is complete.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kernel/core/semaphore.h"
#include "kernel/status.h"

struct _mrl_queue {
  uint32_t cells = 0;  ///< Capacity + 1.
  size_t item_size = 0;
  std::atomic<uint32_t> read_position = 0;
  std::atomic<uint32_t> write_position = 0;
  uint8_t* storage = nullptr;
  mrl_semaphore items;  ///< Signalled after every add.
  mrl_semaphore space;  ///< Signalled after every take.
};

/// Makes room for exactly `items` items.
[[nodiscard]] MRL_status MRL_queue_init(_mrl_queue* queue, uint32_t items, size_t item_size);
void MRL_queue_destroy(_mrl_queue* queue);

/// MRL_ST_FULL when there is no room.
[[nodiscard]] MRL_status MRL_queue_try_add(_mrl_queue* queue, const void* item);
/// MRL_ST_EMPTY when there is nothing. A null `item` drops the oldest.
[[nodiscard]] MRL_status MRL_queue_try_remove(_mrl_queue* queue, void* item);

/// These two block until they succeed.
MRL_status MRL_queue_add(_mrl_queue* queue, const void* item);
MRL_status MRL_queue_remove(_mrl_queue* queue, void* item);

uint32_t MRL_queue_count(const _mrl_queue* queue);
bool _mrl_queue_is_empty(const _mrl_queue* queue);
/// A consistent snapshot of the two positions.
void _mrl_queue_get_positions(const _mrl_queue* queue, uint32_t* read, uint32_t* write);
