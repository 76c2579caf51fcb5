#include "vrn/rtxc/rtxc_port.h"

#include <cstring>

#include "rtxc/tables.h"
#include "vrn/os/heap.h"

namespace {

/// Ticks per second.
constinit uint32_t _clkrate = 0;

template <typename Entry>
int CreateTable(Entry*& table, size_t entries) {
  table = static_cast<Entry*>(_vrnCalloc(entries, sizeof(Entry)));
  return table ? 0 : -1;
}

template <typename Entry>
int CreateNumbered(Entry*& table, size_t& recorded_count, size_t count) {
  recorded_count = count;
  return CreateTable(table, count + 1);
}

}  // namespace

int rtxc_mailbox_create(size_t count) { return CreateNumbered(_mheader, _nmboxes, count); }
int rtxc_partition_create(size_t count) { return CreateNumbered(_pheader, _dnparts, count); }
int rtxc_queue_create(size_t count) { return CreateNumbered(_qheader, _nqueues, count); }
int rtxc_resource_create(size_t count) { return CreateNumbered(_rheader, _nres, count); }
int rtxc_semaphore_create(size_t count) { return CreateNumbered(_semat, _nsemas, count); }
int rtxc_signal_create(size_t count) { return CreateNumbered(_siglist, _siglistsize, count); }
int rtxc_task_create(size_t count) { return CreateNumbered(_rtxtcb, _dntasks, count); }

int rtxc_timer_create(size_t count) {
  _ntmrs = count;
  return CreateTable(_clkq, count);
}

void rtxc_timer_ticks_per_second_set(uint32_t rate) { _clkrate = rate; }

uint32_t rtxc_timer_convert_ms_to_ticks(uint32_t milliseconds) {
  constexpr uint32_t kMillisecondsPerSecond = 1000;
  return _clkrate * milliseconds / kMillisecondsPerSecond;
}

size_t rtxc_task_stack_watermark(TASK number) {
  constexpr uint64_t kUntouched[] = {rtxc::kStackFill, rtxc::kStackFill};
  const rtxc::Task& task = _rtxtcb[number];
  size_t unused = 0;
  while (unused + sizeof kUntouched <= task.stack_size &&
         std::memcmp(task.stack + unused, kUntouched, sizeof kUntouched) == 0) {
    unused += sizeof kUntouched;
  }
  return task.stack_size - unused;
}

uint32_t rtxc_task_state(TASK task) { return _rtxtcb[task].status; }

const void* rtxc_task_tcb(TASK task) { return &_rtxtcb[task]; }

void rtxc_logger_init() {}
