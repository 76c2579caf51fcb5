// The control-list processor's pass: which parked list resumes, which pending slot is bound to a
// free sub-queue, and the interpretation of a list until it yields.
//
// A list that leaves its bounds, names a register outside the main window or memory that is not
// mapped, or runs `kCommandLimit` commands without yielding, ends through the fault path: its slot
// stops being pending and its sub-queue is freed, so the other lists go on.
#include <bit>

#include "gpufw/access.h"
#include "gpufw/controllist/commands.h"
#include "gpufw/controllist/list.h"
#include "gpufw/events.h"
#include "gpufw/graph/graph.h"
#include "gpufw/report.h"
#include "gpufw/work.h"

namespace gpufw {

constinit ProcessorTables orvProcessor;
constinit GpuEvents orvIrqPending;
constinit ListFault orvListFault;

namespace controllist {
namespace {

/// Commands one list may run in a pass without waiting or ending.
constexpr uint32_t kCommandLimit = 4096;
/// By hardware queue.
constexpr uint64_t kQueueSelect[3] = {wire::dm_regs::kSelect[kDataMasterOfQueue[0]],
                                      wire::dm_regs::kSelect[kDataMasterOfQueue[1]],
                                      wire::dm_regs::kSelect[kDataMasterOfQueue[2]]};
static_assert(kQueueSelect[0] == 0x100E0 && kQueueSelect[1] == 0x100E8);

/// Whether `a` is strictly older than `b`, relative to the table's next number.
bool Older(const SchedulerTable& table, uint32_t a, uint32_t b) {
  return static_cast<int32_t>(table.sequence[a] - table.next_sequence) <
         static_cast<int32_t>(table.sequence[b] - table.next_sequence);
}

uint32_t OldestOf(const SchedulerTable& table, uint32_t set) {
  uint32_t best = std::countr_zero(set);
  for (uint32_t rest = set & (set - 1); rest != 0; rest &= rest - 1) {
    const uint32_t candidate = std::countr_zero(rest);
    if (Older(table, candidate, best)) best = candidate;
  }
  return best;
}

bool EventHolds(uint32_t event, uint32_t subqueue) {
  const uint32_t index = gpu_event::MaskIndex(event);
  if (index < 7) return (orvIrqPending.masks[index] >> subqueue & 1) != 0;
  return ((orvIrqPending.status & event) >> subqueue & 1) != 0;
}

void EventConsume(uint32_t event, uint32_t subqueue) {
  const uint32_t index = gpu_event::MaskIndex(event);
  if (index < 7) {
    orvIrqPending.masks[index] &= ~(uint32_t{1} << subqueue);
    if (orvIrqPending.masks[index] == 0) orvIrqPending.status &= ~uint64_t{event};
  } else {
    orvIrqPending.status &= ~uint64_t{event};
  }
}

/// Step 2: a parked sub-queue whose event has come, oldest first within its ordering class.
/// Answers the sub-queue, or -1; -2 ends the hardware queue.
int ResumeCandidate(SchedulerTable& table) {
  if (table.waiting == 0 || table.busy == 0) return -1;
  uint32_t candidates = table.busy;
  while (candidates != 0) {
    const uint32_t preferred = candidates & table.preferred();
    const uint32_t best = OldestOf(table, preferred != 0 ? preferred : candidates);
    if ((table.waiting >> best & 1) == 0 || EventHolds(table.wait_event[best], best))
      return table.slot_of[best] == kNoSlot ? -2 : static_cast<int>(best);
    candidates &= ~table.classes[table.class_of[best]].mask;
    candidates &= ~(uint32_t{1} << best);
  }
  return -1;
}

uint32_t BlockedSlots(const SchedulerTable& table) {
  uint32_t blocked = 0;
  for (uint32_t reserved = table.reserved_subqueues; reserved != 0; reserved &= reserved - 1)
    blocked |= table.blocked[std::countr_zero(reserved)];
  return blocked;
}

/// Step 3: binds the best eligible slot to the lowest free sub-queue it may use.
int BindSlot(SchedulerTable& table, uint32_t queue) {
  if (queue != kFirmwareQueue && OrvPowerSequencingHolds(table.data_master)) return -1;
  const uint32_t free = table.all() & ~table.busy;
  const uint32_t eligible = table.pending & ~table.active & ~BlockedSlots(table);
  int best = -1;
  for (uint32_t rest = eligible; rest != 0; rest &= rest - 1) {
    const uint32_t slot = std::countr_zero(rest);
    const uint32_t* allowed = table.allowed[slot];
    if (allowed == nullptr || (*allowed & free) == 0) continue;
    if (queue == 0 && graph::RowInFlight(table.slots[slot].entry) != 0) continue;
    if (best < 0 || table.priority[slot] < table.priority[best]) best = static_cast<int>(slot);
  }
  if (best < 0) return -1;
  uint32_t* allowed = table.allowed[best];
  const uint32_t subqueue = std::countr_zero(*allowed & free);
  *allowed &= table.classes[table.class_of[subqueue]].mask;
  *allowed &= ~(uint32_t{1} << subqueue);
  table.active |= uint32_t{1} << best;
  if (queue == 0) graph::RowInFlightAdd(table.slots[best].entry, 1);
  table.busy |= uint32_t{1} << subqueue;
  table.sequence[subqueue] = table.next_sequence++;
  table.slot_of[subqueue] = static_cast<uint32_t>(best);
  return static_cast<int>(subqueue);
}

/// A list that cannot go on: noted for the fault handler, its slot dropped, its sub-queue freed.
void EndBadList(Command& command, const char* why) {
  orvLog("Control list fault: %s [queue:%u slot:%u position:0x%llx]", why, command.queue,
         command.slot, static_cast<unsigned long long>(command.position));
  orvListFault = {.count = orvListFault.count + 1,
                  .queue = command.queue,
                  .subqueue = command.subqueue,
                  .slot = command.slot,
                  .position = command.position,
                  .entry = command.Slot().entry};
  command.table.pending &= ~(uint32_t{1} << command.slot);
  command.table.skip_stamp = 0;
  command.table.pending_stamp = 0;
  ReleaseSubqueue(command.table, command.queue, command.subqueue, command.Slot().start);
  orvThreads.recovery.Post(recovery_event::kFault);
}

/// Step 5: runs the slot's list from its position until it yields.
Flow Interpret(SchedulerTable& table, uint32_t queue, uint32_t subqueue) {
  const uint32_t slot = table.slot_of[subqueue];
  orvProcessor.state.slot = slot;
  for (uint32_t executed = 0;; ++executed) {
    SchedulerSlot& record = table.slots[slot];
    Command command{.table = table,
                    .queue = queue,
                    .subqueue = subqueue,
                    .slot = slot,
                    .position = record.position,
                    .word = 0};
    if (executed == kCommandLimit) {
      EndBadList(command, "no yield");
      return Flow::kYield;
    }
    if (!command.Fetch(4)) {
      EndBadList(command, "outside the list");
      return Flow::kYield;
    }
    command.word = command.U32(0);
    const Flow flow = kCommandTable[wire::opcode::kField.in(command.word)](command);
    switch (flow) {
      case Flow::kNext:
        record.position = command.position + command.size;
        break;
      case Flow::kMoved:
        break;
      case Flow::kFault:
        EndBadList(command, "bad command");
        return Flow::kYield;
      case Flow::kYield:
      case Flow::kEndQueue:
        return flow;
    }
  }
}

void ReleaseWithoutPermission(SchedulerTable& table, uint32_t queue, uint32_t subqueue) {
  const uint32_t slot = table.slot_of[subqueue];
  ReleaseSubqueue(table, queue, subqueue, table.slots[slot].position);
}

void RunQueue(uint32_t queue) {
  SchedulerTable& table = orvProcessor.tables[queue];
  if (table.pending == 0) return;
  for (;;) {
    int subqueue = ResumeCandidate(table);
    if (subqueue == -2) return;
    const bool resumed = subqueue >= 0;
    if (!resumed) {
      if ((table.busy & table.all()) == table.all()) return;
      subqueue = BindSlot(table, queue);
      if (subqueue < 0) return;
    }
    const uint32_t bit = uint32_t{1} << subqueue;
    table.permission = table.enabled;
    if (table.preempting != 0 && (table.waiting & bit) == 0) table.permission = 0;
    if (table.permission == 0) {
      ReleaseWithoutPermission(table, queue, static_cast<uint32_t>(subqueue));
      return;
    }
    if (queue < 3) Gpu().write32(kQueueSelect[queue], static_cast<uint32_t>(subqueue));
    if (Interpret(table, queue, static_cast<uint32_t>(subqueue)) == Flow::kEndQueue) return;
    if (table.waiting == table.all()) return;
  }
}

}  // namespace

bool Command::Fetch(uint32_t command_size) {
  const SchedulerSlot& record = Slot();
  if (record.end != 0 &&
      (position < record.start ||
       !base::Fits(position - record.start, command_size, record.end - record.start)))
    return false;
  const auto found = HostBytes(position, command_size);
  if (!found) return false;
  bytes = *found;
  size = command_size;
  return true;
}

uint64_t* Scratch(uint32_t number) { return number < 4 ? &orvProcessor.state.r[number] : nullptr; }

bool RegisterFits(uint64_t offset, uint32_t width) {
  const WindowRow& row = orvWindows.rows[wire::kMainWindow];
  return offset % width == 0 && base::Fits(offset, width, row.size);
}

void ReleaseSubqueue(SchedulerTable& table, uint32_t queue, uint32_t subqueue, uint64_t next) {
  const uint32_t slot = table.slot_of[subqueue];
  const uint32_t bit = uint32_t{1} << subqueue;
  table.waiting &= ~bit;
  if (slot < kSlots) {
    if (uint32_t* allowed = table.allowed[slot]) {
      *allowed |= bit;
      if (*allowed == table.classes[table.class_of[subqueue]].mask)
        *allowed = table.slots[slot].configured_mask;
    }
    if (queue == 0) graph::RowInFlightAdd(table.slots[slot].entry, -1);
    table.active &= ~(uint32_t{1} << slot);
    table.slots[slot].position = next;
  }
  if ((table.reserved_subqueues & bit) != 0) {
    table.blocked[subqueue] = 0;
    table.reserved_subqueues &= ~bit;
  }
  table.busy &= ~bit;
  table.slot_of[subqueue] = kNoSlot;
}

}  // namespace controllist

void gpu_command_processor() {
  ProcessorState& state = orvProcessor.state;
  state.running = 1;
  for (uint32_t queue = 0; queue < kHardwareQueues; ++queue) {
    state.queue = queue;
    controllist::RunQueue(queue);
  }
  state.slot = kNoSlot;
  state.queue = kNoQueue;
  state.running = 0;
}

namespace controllist {

Flow WaitEvent(Command& command) {
  SchedulerTable& table = command.table;
  const uint32_t event = command.word >> 6;
  if (EventHolds(event, command.subqueue)) {
    EventConsume(event, command.subqueue);
    table.waiting &= ~command.Bit();
    return Flow::kNext;
  }
  table.waiting |= command.Bit();
  table.wait_event[command.subqueue] = event;
  return Flow::kYield;
}

Flow End(Command& command) {
  SchedulerTable& table = command.table;
  if (base::Bit{30}.in(command.word)) table.pending &= ~(uint32_t{1} << command.slot);
  if (command.queue != kFirmwareQueue) {
    if (table.skip_stamp != 0) {
      table.skip_stamp = 0;
    } else if (table.pending_stamp != 0) {
      graph::RetireInOrder(command.Slot().entry, table.pending_stamp, table.pending_value);
      table.pending_stamp = 0;
    }
  }
  ReleaseSubqueue(table, command.queue, command.subqueue, command.position + 4);
  return base::Bit{31}.in(command.word) ? Flow::kEndQueue : Flow::kYield;
}

}  // namespace controllist
}  // namespace gpufw
