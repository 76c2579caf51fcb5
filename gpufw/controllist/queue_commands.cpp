// The commands that stop or preempt running work, sent by the firmware's own queue: `STOP_QUEUES`
// stops a data master's busy sub-queues, youngest first, and keeps their slots from being bound
// until the sub-queues are released; `COMPUTE_PREEMPT` asks one compute sub-queue to stop.
#include <bit>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/controllist/list.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "hal/cpu.h"
#include "kernel/core/lock.h"

namespace gpufw::controllist {
namespace {

// Both handlers find the sub-queue's row in host memory, write its number to the data master's
// select register and only then touch the start or stop register. StopQueues makes two passes: the
// first filters the candidates and releases those that a probe finds finished, the second stops
// and reserves the rest. Neither handler waits for a stop to take effect; the work's finish
// command deals with the outcome later.
constexpr const uint64_t (&kQueueSelect)[3] = wire::regs::kBankSelects;
constexpr uint64_t kVertexStart = wire::dm_regs::kStart[0], kPixelStart = wire::dm_regs::kStart[1];
constexpr const uint64_t (&kStop)[3] = wire::dm_regs::kStop;
constexpr uint32_t kStopTrace[3] = {17, 19, 21};
// Two entries are enough because StillRunning returns before ReleaseFinished for data master 2.
constexpr uint32_t kReleaseTrace[2] = {37, 38};
using wire::dm_regs::kPixelStopping, wire::dm_regs::kStillRunning;
constexpr uint32_t kPixelRowSize = 32, kRowSize = 24;
constexpr uint32_t kTracePreempt = 24;

/// A sub-queue's row, in the layout of its data master.
struct Row {
  uint32_t* stopped = nullptr;
  uint64_t owner = 0;
  uint32_t busy = 0;  ///< Pixel: the mark word.
  uint32_t kind = 0;  ///< Pixel.
};

// Pixel rows are 32 bytes apart and the others 24, so sub-queue 3 lies at rows + 96 or rows + 72.
// A null `stopped` means that the row could not be reached.
Row RowAt(uint32_t dm, uint64_t rows, uint32_t subqueue) {
  Row row;
  if (dm == 1) {
    if (auto* pixel = HostRecord<wire::GfxPixelRow>(rows + subqueue * kPixelRowSize)) {
      row = {&pixel->stopped, pixel->context, pixel->mark, pixel->kind};
    }
  } else if (auto* other = HostRecord<wire::GfxSubqueueRow>(rows + subqueue * kRowSize)) {
    row = {&other->state, other->context, 0, 0};
  }
  return row;
}

/// The busy sub-queues of `mask`, oldest first: preferred ones, then by sequence number.
uint32_t OldestFirst(const SchedulerTable& table, uint32_t mask, uint32_t (&order)[kSubqueues]) {
  uint32_t count = 0;
  // The preferred group is listed whole before the other, whatever the sequence numbers, so the
  // backward walk in StopQueues comes to it last.
  for (const uint32_t group : {mask & table.masks[2], mask & ~table.masks[2]}) {
    for (uint32_t rest = group; rest != 0;) {
      uint32_t best = static_cast<uint32_t>(std::countr_zero(rest));
      for (uint32_t others = rest & (rest - 1); others != 0; others &= others - 1) {
        const uint32_t q = static_cast<uint32_t>(std::countr_zero(others));
        // The signed difference keeps the order right when the counter wraps: 2 - 0xFFFFFFFE is 4,
        // so 0xFFFFFFFE counts as older. Equal numbers keep the lower sub-queue.
        if (static_cast<int32_t>(table.sequence[q] - table.sequence[best]) < 0) best = q;
      }
      order[count++] = best;
      rest &= ~(1u << best);
    }
  }
  return count;
}

/// A sub-queue that stopped by itself: its counters are taken and it is released.
void ReleaseFinished(uint32_t dm, uint32_t hq, uint32_t subqueue, wire::GfxSubqueueRow* row,
                     wire::GfxPixelRow* pixel) {
  SchedulerTable& table = orvProcessor.tables[hq];
  if (TraceOn(0)) gpu_trace(kReleaseTrace[dm], 0, subqueue);
  OrvArbAccumulate(hq, subqueue);
  orvProcessor.state.accumulator[hq][subqueue] = 0;
  // The next position handed on is the slot's start, or 0 when the slot number is out of range.
  const uint32_t slot = table.slot_of[subqueue];
  // With null events the range references are dropped but no completion event is counted.
  TrackersRelease(dm, subqueue, nullptr);
  ReleaseStopped(table, hq, subqueue, slot < kSlots ? table.slots[slot].start : 0);
  if (row != nullptr) {
    row->context = 0;
    row->started = 0;
  }
  if (pixel != nullptr) {
    pixel->context = 0;
    pixel->kind = 0;
  }
}

/// The vertex and pixel sub-queues are asked first whether they are still running.
bool StillRunning(uint32_t dm, uint32_t hq, uint32_t subqueue, uint64_t rows) {
  const Registers gpu = Gpu();
  // Compute is never probed, so its candidates always go on to the stop pass.
  if (dm == 2) return true;
  const uint64_t start = dm == 0 ? kVertexStart : kPixelStart;
  gpu.write32(start, wire::dm_regs::kProbe);
  // The pixel unit's answer is read only once its stopping field clears; a pending recovery also
  // ends the wait, so a hung unit cannot hold the loop.
  if (dm == 1) {
    while (kPixelStopping.in(gpu.read32(start)) && !RecoveryPending()) hal::relax();
  }
  if (kStillRunning[dm].in(gpu.read32(start)) != 0) return true;
  auto* row = dm == 0 ? HostRecord<wire::GfxSubqueueRow>(rows + subqueue * kRowSize) : nullptr;
  auto* pixel = dm == 1 ? HostRecord<wire::GfxPixelRow>(rows + subqueue * kPixelRowSize) : nullptr;
  ReleaseFinished(dm, hq, subqueue, row, pixel);
  return false;
}

}  // namespace

Flow StopQueues(Command& command) {
  const auto* record = command.FetchAs<wire::GfxStopQueues>();
  if (record == nullptr) return Flow::kFault;
  namespace word = wire::stop_word;
  const auto dm = static_cast<uint32_t>(word::kDataMaster.in(command.word));
  if (dm > 2) return Flow::kNext;
  const uint32_t hq = kQueueOfDataMaster[dm];
  SchedulerTable& table = orvProcessor.tables[hq];
  const uint64_t rows = record->rows;
  const uint64_t owner = record->owner;
  const uint32_t blocked = record->blocked;
  uint32_t order[kSubqueues];
  const uint32_t count = OldestFirst(
      table, static_cast<uint32_t>(word::kSubqueues.in(command.word)) & table.busy, order);
  const Registers gpu = Gpu();
  uint32_t collected = 0;
  for (uint32_t i = count; i-- > 0;) {
    const uint32_t q = order[i];
    const Row row = RowAt(dm, rows, q);
    // The mark of an earlier stop stays until the next start clears it, so the same work is not
    // stopped twice.
    if (row.stopped == nullptr || *row.stopped != 0) continue;
    if (owner != 0 && row.owner != owner) continue;
    // The mark word is set when a pixel start raised its completion event instead of starting the
    // unit.
    if (dm == 1 && (row.busy != 0 || row.kind == wire::GfxPixelRow::kReloaded)) continue;
    gpu.write32(kQueueSelect[dm], q);
    if (StillRunning(dm, hq, q, rows)) collected |= 1u << q;
  }
  // The mask keeps no age order: stops go out by rising sub-queue number.
  for (uint32_t rest = collected; rest != 0; rest &= rest - 1) {
    const uint32_t q = static_cast<uint32_t>(std::countr_zero(rest));
    // The first pass left the select register on the last sub-queue it checked.
    gpu.write32(kQueueSelect[dm], q);
    gpu.write32(kStop[dm], 1);
    if (TraceOn(0)) gpu_trace(kStopTrace[dm], 0, q);
    if (uint32_t* stopped = RowAt(dm, rows, q).stopped) *stopped = 1;
    table.reserved_subqueues |= 1u << q;
    table.blocked[q] = blocked;
  }
  return Flow::kNext;
}

Flow ComputePreempt(Command& command) {
  const auto* record = command.FetchAs<wire::GfxComputePreempt>();
  if (record == nullptr) return Flow::kFault;
  namespace word = wire::stop_word;
  if (word::kDataMaster.in(command.word) != 2) return Flow::kNext;
  // Here the field holds one sub-queue's number, where StopQueues reads it as a mask.
  const auto q = static_cast<uint32_t>(word::kSubqueues.in(command.word));
  if (q >= kSubqueues) return Flow::kFault;
  const uint64_t request = record->request;
  const uint64_t owner = record->owner;
  auto* row = HostRecord<wire::GfxSubqueueRow>(request);
  if (row == nullptr) return Flow::kFault;
  if (owner != 0 && owner != uint64_t{row->context}) return Flow::kNext;
  // The compute record's row of q: its busy word says whether the sub-queue runs.
  if (row->stall != 1) return Flow::kNext;
  const Registers gpu = Gpu();
  gpu.write32(kQueueSelect[2], q);
  // A sub-queue that StopQueues has already stopped gets no second stop, but is still marked as
  // preempted below.
  if (row->state == 0) {
    if (TraceOn(0)) gpu_trace(kStopTrace[2], 0, q);
    gpu.write32(kStop[2], 1);
    row->state = 1;
  }
  gpu.modify64(wire::regs::kArbitrationModes, wire::regs::ComputeMode(q),
               wire::regs::kComputePreempted);
  // Together with a state of 1, this makes FinishCompute treat the work as given up: it completes
  // with its resume word cleared instead of being resumed later. StopQueues sets the state alone.
  row->started = 1;
  if (TraceOn(0)) gpu_trace(kTracePreempt, 0, q);
  return Flow::kNext;
}

}  // namespace gpufw::controllist
