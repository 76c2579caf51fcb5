// The control-list processor's state: per hardware queue three sub-queues and sixteen slots, the
// GPU event status that control lists wait on, and the processor's own registers.
//
// Invariants: a sub-queue's slot is 16 exactly when it is not busy; a slot is active exactly when a
// busy sub-queue names it; the tables change only on the interrupt thread or under the interrupt
// lock, so a pass never sees a half-bound slot.
#pragma once

#include <cstdint>

#include "gpufw/wire/work_layout.h"

namespace gpufw {

inline constexpr uint32_t kHardwareQueues = 4, kSubqueues = 3, kSlots = 16;
inline constexpr uint32_t kNoSlot = 16, kNoQueue = 4;
/// Hardware queue of each data master, and the firmware's own queue.
inline constexpr uint32_t kQueueOfDataMaster[3] = {1, 0, 2};
inline constexpr uint32_t kDataMasterOfQueue[kHardwareQueues] = {1, 0, 2, 3};
inline constexpr uint32_t kFirmwareQueue = 3;

struct SchedulerSlot {
  uint64_t start = 0;
  uint64_t position = 0;
  uint64_t end = 0;  ///< One past the list's last byte; 0 for a list of unknown length.
  uint64_t start_time = 0;
  uint64_t return_position = 0;
  uint32_t configured_mask = 0;
  uint32_t reserved = 0;
  uint64_t entry = 0;  ///< The `DagEntry` of the work, 0 for none.
};

struct OrderingClass {
  uint32_t mask = 0;
  uint32_t selected = 0;
};

struct SchedulerTable {
  uint32_t enabled = 0;
  uint32_t preempting = 0;
  uint32_t permission = 0;
  uint32_t waiting = 0;
  uint32_t wait_event[kSubqueues] = {};
  uint32_t slot_of[kSubqueues] = {};
  uint32_t pending = 0;
  uint32_t active = 0;
  uint32_t blocked[kSubqueues] = {};
  uint64_t stream_origin = 0;
  uint64_t start_time = 0;
  uint32_t data_master = 0;
  uint32_t sequence[kSubqueues] = {};
  uint32_t next_sequence = 0;
  uint32_t busy = 0;
  /// Four consecutive mask words: class-1 default, general default, preferred, all.
  uint32_t masks[4] = {};
  /// Sub-queues stopped by `STOP_QUEUES`, whose blocked-slot masks apply.
  uint32_t reserved_subqueues = 0;
  uint32_t class_of[kSubqueues] = {};
  uint32_t priority[kSlots] = {};
  uint32_t* allowed[kSlots] = {};
  SchedulerSlot slots[kSlots];
  OrderingClass classes[kSubqueues];
  uint64_t pending_stamp = 0;
  uint32_t pending_value = 0;
  uint32_t skip_stamp = 0;

  uint32_t& class1_default() { return masks[0]; }
  uint32_t& general_default() { return masks[1]; }
  uint32_t& preferred() { return masks[2]; }
  uint32_t& all() { return masks[3]; }
};

/// Index of the per-sub-queue masks of `GpuEvents`, in the order of status bits 17, 10, 11, 2,
/// 3, 4, 5.
namespace gpu_event {
inline constexpr uint32_t kComputeDone = 0x20000, kPixelDone = 0x400, kStoreDone = 0x800,
                          kVertexDone = 0x4, kVertexStall = 0x8, kVertexEvent10 = 0x10,
                          kVertexLeavesLow = 0x20;
inline constexpr uint32_t kMasked[7] = {kComputeDone, kPixelDone,     kStoreDone,      kVertexDone,
                                        kVertexStall, kVertexEvent10, kVertexLeavesLow};
/// The per-sub-queue mask index of `event`, or 7 when it has none.
constexpr uint32_t MaskIndex(uint32_t event) {
  for (uint32_t i = 0; i < 7; ++i) {
    if (kMasked[i] == event) return i;
  }
  return 7;
}
}  // namespace gpu_event

/// The GPU event status: what the interrupt service read since it was last cleared, and what the
/// work commands raise themselves.
struct GpuEvents {
  uint64_t status = 0;
  uint32_t masks[7] = {};
};

/// The processor's registers and what it keeps besides the tables.
struct ProcessorState {
  uint32_t running = 0;
  uint32_t queue = 0;
  uint32_t slot = 0;
  uint32_t condition = 0;
  uint64_t r[4] = {};
  /// Bound parameter buffer per sub-queue: vertex side, then pixel side; 127 = none.
  uint32_t bound[2][kSubqueues] = {};
  /// In-flight counters: two bits per priority level. Vertex, pixel, then one per compute queue.
  uint8_t in_flight[5] = {};
  /// Each sub-queue's accumulator for its work counters; 0 = none.
  uint64_t accumulator[kHardwareQueues][kSubqueues] = {};
};

struct ProcessorTables {
  ProcessorState state;
  SchedulerTable tables[kHardwareQueues];
};
extern constinit ProcessorTables orvProcessor;
extern constinit GpuEvents orvIrqPending;

/// One pass over all hardware queues. The caller holds the interrupt lock and, while counter
/// sampling is on, the sampling lock.
void gpu_command_processor();

}  // namespace gpufw
