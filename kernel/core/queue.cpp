// Positions only grow; the cell of position p is p mod cells. A cell is a flag byte and the item.
// The flag is set after the item is copied in and cleared after it is copied out, so nobody reads
// a half-written item or overwrites an unread one.
#include "kernel/core/queue.h"

#include <cstring>

#include "kernel/core/heap.h"

namespace {

class Cell {
 public:
  Cell(const _mrl_queue& queue, uint32_t position)
      : flag_(queue.storage + position % queue.cells * (1 + queue.item_size)) {}

  bool complete() const { return __atomic_load_n(flag_, __ATOMIC_ACQUIRE); }
  void set_complete(bool complete) const { __atomic_store_n(flag_, complete, __ATOMIC_RELEASE); }
  uint8_t* item() const { return flag_ + 1; }

 private:
  uint8_t* flag_;
};

/// Past the top of 32 bits a position steps back by a multiple of the cell count, so that the
/// sequence of cells carries on without a jump.
uint32_t Advance(const _mrl_queue& queue, uint32_t position, uint32_t steps) {
  const uint64_t sum = uint64_t{position} + steps;
  if (sum <= UINT32_MAX) [[likely]]
    return static_cast<uint32_t>(sum);
  return static_cast<uint32_t>(sum - UINT32_MAX / queue.cells * queue.cells);
}

bool IsFull(const _mrl_queue& queue, uint32_t read, uint32_t write) {
  return write == Advance(queue, read, queue.cells - 1);
}

}  // namespace

MRL_status MRL_queue_init(_mrl_queue* queue, uint32_t items, size_t item_size) {
  queue->cells = items + 1;
  queue->item_size = item_size;
  queue->read_position = 0;
  queue->write_position = 0;
  queue->storage = static_cast<uint8_t*>(calloc(size_t{items} + 1, 1 + item_size));
  if (queue->storage && MRL_semaphore_init(&queue->items) == MRL_ST_OK &&
      MRL_semaphore_init(&queue->space) == MRL_ST_OK) {
    return MRL_ST_OK;
  }
  MRL_queue_destroy(queue);
  return MRL_ST_NO_MEMORY;
}

void MRL_queue_destroy(_mrl_queue* queue) {
  MRL_semaphore_uninit(&queue->items);
  MRL_semaphore_uninit(&queue->space);
  free(queue->storage);
  queue->storage = nullptr;
}

MRL_status MRL_queue_try_add(_mrl_queue* queue, const void* item) {
  for (;;) {
    uint32_t write = queue->write_position;
    if (IsFull(*queue, queue->read_position, write)) return MRL_ST_FULL;
    const Cell cell(*queue, write);
    if (cell.complete()) {
      if (queue->write_position == write)
        return MRL_ST_FULL;  // A consumer is still copying it out.
    } else if (queue->write_position.compare_exchange_weak(write, Advance(*queue, write, 1))) {
      std::memcpy(cell.item(), item, queue->item_size);
      cell.set_complete(true);
      MRL_semaphore_signal(&queue->items);
      return MRL_ST_OK;
    }
  }
}

MRL_status MRL_queue_try_remove(_mrl_queue* queue, void* item) {
  for (;;) {
    uint32_t read = queue->read_position;
    if (read == queue->write_position) return MRL_ST_EMPTY;
    const Cell cell(*queue, read);
    if (!cell.complete()) {
      if (queue->read_position == read) return MRL_ST_EMPTY;  // A producer is still copying it in.
    } else if (queue->read_position.compare_exchange_weak(read, Advance(*queue, read, 1))) {
      if (item) std::memcpy(item, cell.item(), queue->item_size);
      cell.set_complete(false);
      MRL_semaphore_signal(&queue->space);
      return MRL_ST_OK;
    }
  }
}

// The semaphores do not count, so whoever gets through passes the signal on while there is more.

MRL_status MRL_queue_add(_mrl_queue* queue, const void* item) {
  while (MRL_queue_try_add(queue, item) != MRL_ST_OK) {
    if (const MRL_status status = MRL_semaphore_wait(&queue->space); status != MRL_ST_OK)
      return status;
  }
  if (!IsFull(*queue, queue->read_position, queue->write_position))
    MRL_semaphore_signal(&queue->space);
  return MRL_ST_OK;
}

MRL_status MRL_queue_remove(_mrl_queue* queue, void* item) {
  while (MRL_queue_try_remove(queue, item) != MRL_ST_OK) {
    if (const MRL_status status = MRL_semaphore_wait(&queue->items); status != MRL_ST_OK)
      return status;
  }
  if (!_mrl_queue_is_empty(queue)) MRL_semaphore_signal(&queue->items);
  return MRL_ST_OK;
}

void _mrl_queue_get_positions(const _mrl_queue* queue, uint32_t* read, uint32_t* write) {
  do {
    *read = queue->read_position;
    *write = queue->write_position;
  } while (*read != queue->read_position);
}

bool _mrl_queue_is_empty(const _mrl_queue* queue) {
  uint32_t read, write;
  _mrl_queue_get_positions(queue, &read, &write);
  return read == write;
}

uint32_t MRL_queue_count(const _mrl_queue* queue) {
  uint32_t read, write;
  _mrl_queue_get_positions(queue, &read, &write);
  const uint32_t first = read % queue->cells;
  const uint32_t end = write % queue->cells;
  return end >= first ? end - first : end + queue->cells - first;
}
