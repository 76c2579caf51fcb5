// Whether a hang found by the progress check can be waited out. Each busy ordering class counts
// once; its halt word is the progress check's verdict (1 busy without progress, 2 stalled). A
// class whose last sample is older than the latest list start has still moved.
#include <algorithm>
#include <bit>

#include "gpufw/events.h"
#include "gpufw/queues/dm_state.h"
#include "gpufw/recovery/recovery.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw {
namespace recovery {
namespace {

/// The time of the class's last progress sample: 12 bytes after its halt word.
constexpr uint32_t kSampleTime = 12;

struct Count {
  uint32_t classes = 0;
  uint32_t busy = 0;     ///< Halt value 1.
  uint32_t stalled = 0;  ///< Halt value 2.
  bool old = false;
  bool filled = false;
};

uint64_t SampleTime(const DmState& state, uint32_t ordering_class) {
  const uint32_t at = state.layout().halts[ordering_class] + kSampleTime;
  return uint64_t{state.Word(at + 4)} << 32 | state.Word(at);
}

bool AnyBusyAndHalted() {
  bool busy = false, halted = false;
  for (uint32_t dm = 0; dm < 3; ++dm) {
    if (const DmState state = DmState::Of(dm)) {
      busy = busy || state.AnySubqueueBusy();
      halted = halted || state.Halted();
    }
  }
  return busy && halted;
}

/// A vertex class with no halt is left out of the count while the vertex side waits for memory.
bool Counts(const DmState& state, uint32_t halt) {
  if (state.dm() != 0 || halt != 0) return true;
  return base::ReadOnce(state.Word(wire::kVertexStallWords[0])) == 0 &&
         base::ReadOnce(state.Word(wire::kVertexStallWords[1])) == 0;
}

void Fill(wire::GfxFaultRecord& fault, const DmState& state, uint32_t ordering_class) {
  const SchedulerTable& table = state.table();
  fault.hang_found = 1;
  fault.hang_selected = table.classes[ordering_class].selected;
  fault.subqueue_found = 1;
  fault.subqueue =
      OldestSubqueue(kQueueOfDataMaster[state.dm()], table.classes[ordering_class].mask);
  fault.data_master_found = 1;
  fault.data_master = state.dm();
}

void Examine(wire::GfxFaultRecord& fault, const DmState& state, uint64_t limit, Count& count) {
  for (uint32_t q = 0; q < kClasses[state.dm()]; ++q) {
    if (OrvDmQueueBusy(state.dm(), q) == 0) continue;
    const uint32_t halt = base::ReadOnce(state.Word(state.layout().halts[q]));
    if (Counts(state, halt)) ++count.classes;
    if (!count.filled) {
      Fill(fault, state, q);
      count.filled = true;
    }
    if (halt != 1 && halt != 2) continue;
    ++(halt == 1 ? count.busy : count.stalled);
    if (SampleTime(state, q) < limit) count.old = true;
  }
}

}  // namespace

uint64_t ProgressLimit() {
  uint64_t latest = 0;
  for (uint32_t queue = 0; queue < 3; ++queue)
    latest = std::max(latest, orvProcessor.tables[queue].start_time);
  return latest;
}

uint32_t OldestSubqueue(uint32_t queue, uint32_t set) {
  const SchedulerTable& table = orvProcessor.tables[queue];
  uint32_t best = wire::GfxFaultRecord::kNoSubqueue;
  int32_t best_age = 0;
  for (uint32_t rest = set & table.busy; rest != 0; rest &= rest - 1) {
    const auto subqueue = static_cast<uint32_t>(std::countr_zero(rest));
    if (subqueue >= kSubqueues) break;
    const auto age = static_cast<int32_t>(table.sequence[subqueue] - table.next_sequence);
    if (best == wire::GfxFaultRecord::kNoSubqueue || age < best_age) {
      best = subqueue;
      best_age = age;
    }
  }
  return best;
}

bool HangClassify(wire::GfxFaultRecord& fault) {
  if (!AnyBusyAndHalted()) return false;
  const uint64_t limit = ProgressLimit();
  Count count;
  for (uint32_t dm = 0; dm < 3; ++dm) {
    if (const DmState state = DmState::Of(dm)) Examine(fault, state, limit, count);
  }
  if (count.classes == 0) return false;
  const uint32_t halted = count.busy + count.stalled;
  if (count.classes == count.busy || count.classes > halted || count.old) {
    fault.state = wire::GfxFaultRecord::kRecoverable;
    return true;
  }
  fault.state = wire::GfxFaultRecord::kHalted;
  orvRecoveryFlag = 1;
  return true;
}

}  // namespace recovery

uint32_t OrvDmQueueBusy(uint32_t dm, uint32_t ordering_class) {
  const DmState state = DmState::Of(dm);
  if (!state || ordering_class >= kSubqueues) return 0;
  for (uint32_t mask = state.table().classes[ordering_class].mask; mask != 0; mask &= mask - 1) {
    if (state.SubqueueBusy(static_cast<uint32_t>(std::countr_zero(mask)))) return 1;
  }
  return 0;
}

}  // namespace gpufw
