// A hardware queue's sixteen slots: how a staged list becomes a pending slot of the control-list
// processor, how finished slots are taken back, and which jobs the sub-queues are running.
//
// A slot is free, or active and (until its list ends) pending in the queue's scheduler table; the
// host-visible entry keeps a copy of what was staged, so that a power-up can arm it again.
#include <bit>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/events.h"
#include "gpufw/queues/command_record.h"
#include "gpufw/queues/queues.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "hal/memory.h"

namespace gpufw {
namespace {

using wire::GfxHardwareQueue;
using wire::WorkChannel;

constexpr uint32_t kTraceSlotStart = 0x403;
constexpr uint32_t kTraceClassQueues = 4;
/// No channel selects the explicit sub-queue.
constexpr int32_t kNoExplicit = -1;

/// The allowed-sub-queue word of lists that belong to no channel.
constinit uint32_t orvFirmwareMaskWord = ~0u;

struct MaskChoice {
  uint32_t* word;
  uint32_t configured;
};

/// Step 2 of the slot start: the shared mask word and the slot's configured mask.
MaskChoice ChooseMask(SchedulerTable& table, const wire::GfxStagingBlock& staged) {
  auto* channel = HostRecord<WorkChannel>(staged.channel);
  if (channel == nullptr) return {&orvFirmwareMaskWord, table.general_default()};
  const int32_t explicit_bit = base::ReadOnce(channel->mask_selector[2]);
  if (explicit_bit != kNoExplicit) {
    const bool first_too = staged.extra != 0 && staged.priority != 3;
    const uint32_t bit = explicit_bit >= 0 && explicit_bit < 32 ? 1u << explicit_bit : 0;
    return {&channel->allowed_mask, bit | (first_too ? 1u : 0u)};
  }
  const int32_t selector_class = base::ReadOnce(channel->mask_selector[0]);
  const uint32_t index = static_cast<uint32_t>(base::ReadOnce(channel->mask_selector[1])) +
                         (selector_class == 1 ? 0 : 1);
  // An index past the table's four mask words falls back to the general default.
  return {&channel->allowed_mask, index < 4 ? table.masks[index] : table.general_default()};
}

/// Step 3 of the slot start, also the re-arming after power-up.
void Arm(GfxHardwareQueue& queue, uint32_t slot, uint64_t length) {
  const uint32_t number = queue.number;
  if (number >= kHardwareQueues || slot >= kSlots) return;
  SchedulerTable& table = orvProcessor.tables[number];
  const wire::GfxStagingBlock& staged = queue.slots[slot].staged;
  const MaskChoice mask = ChooseMask(table, staged);
  const uint64_t list = staged.list;
  const uint64_t resume = staged.resume;
  kernel::LockGuard hold(orvLocks.interrupt);
  *mask.word &= mask.configured;
  SchedulerSlot& record = table.slots[slot];
  record = {.start = list,
            .position = resume != 0 ? resume : list,
            .end = length != 0 ? list + length : 0,
            .configured_mask = mask.configured,
            .entry = staged.entry};
  table.priority[slot] = staged.priority;
  table.allowed[slot] = mask.word;
  table.pending |= 1u << slot;
}

}  // namespace

void OrvSlotStart(GfxHardwareQueue& queue, uint32_t trace_value, uint64_t length) {
  const uint32_t slot = queue.chosen;
  if (slot >= wire::kQueueSlots) return;
  wire::GfxSlotEntry& entry = queue.slots[slot];
  entry.staged = queue.staging;
  entry.reclaimed = 0;
  queue.free &= ~(1u << slot);
  queue.active |= 1u << slot;
  Arm(queue, slot, length);
  if (TraceOn(kTraceClassQueues))
    gpu_trace(kTraceSlotStart, queue.number, slot, queue.free, trace_value);
  queue.chosen = wire::kNoSlot;
  if (!RecoveryPending()) orvThreads.interrupt.Post(interrupt_event::kResume);
}

void OrvSlotReclaim(GfxHardwareQueue& queue) {
  const uint32_t number = queue.number;
  if (number >= kHardwareQueues) return;
  const uint32_t pending = orvProcessor.tables[number].pending;
  for (uint32_t active = queue.active; active != 0; active &= active - 1) {
    const uint32_t slot = static_cast<uint32_t>(std::countr_zero(active));
    if ((pending >> slot & 1) != 0) continue;
    queue.slots[slot].reclaimed = 1;
    queue.active &= ~(1u << slot);
    queue.free |= 1u << slot;
  }
}

void OrvQueueInit(GfxHardwareQueue& queue, uint32_t number) {
  if (queue.initialised == 0) {
    for (uint32_t slot = 0; slot < wire::kQueueSlots; ++slot)
      queue.slots[slot].slot = static_cast<uint8_t>(slot);
    queue.list_head[0] = 0;
    queue.list_head[1] = 0;
    queue.active = 0;
    queue.free = 0xFFFF;
    queue.number = number;
    queue.initialised = 1;
  } else {
    // The record lies in the host's memory: its number may have been rewritten, and its slots would
    // then be armed on another queue's table, where a list fault retires the other queue's slot.
    queue.number = number;
    for (uint32_t active = queue.active; active != 0; active &= active - 1) {
      const uint32_t slot = static_cast<uint32_t>(std::countr_zero(active));
      if (queue.slots[slot].reclaimed == 0) Arm(queue, slot, 0);
    }
  }
  queue.chosen = wire::kNoSlot;
}

uint32_t OrvQueueRunningJobs(const GfxHardwareQueue& queue, uint64_t* channels, uint64_t* commands,
                             uint32_t* counters) {
  const uint32_t number = queue.number;
  if (number >= kHardwareQueues) return 0;
  const SchedulerTable& table = orvProcessor.tables[number];
  if (table.busy == 0) return 0;
  uint32_t order[kSubqueues];
  uint32_t noted = 0;
  uint32_t taken = 0;
  while ((table.busy & ~taken) != 0 && noted < kSubqueues) {
    const uint32_t untaken = table.busy & ~taken;
    const uint32_t preferred = untaken & table.masks[2];
    const uint32_t candidates = preferred != 0 ? preferred : untaken;
    int best = -1;
    uint32_t best_sequence = table.next_sequence;
    for (uint32_t rest = candidates; rest != 0; rest &= rest - 1) {
      const uint32_t subqueue = static_cast<uint32_t>(std::countr_zero(rest));
      if (static_cast<int32_t>(best_sequence - table.sequence[subqueue]) > 0) {
        best = static_cast<int>(subqueue);
        best_sequence = table.sequence[subqueue];
      }
    }
    if (best < 0) {
      taken |= candidates;
      continue;
    }
    order[noted++] = static_cast<uint32_t>(best);
    taken |= 1u << best;
  }
  uint32_t listed = 0;
  for (uint32_t i = 0; i < noted; ++i) {
    const uint32_t subqueue = order[i];
    const uint32_t slot = table.slot_of[subqueue];
    if (slot >= kSlots) continue;
    const wire::GfxStagingBlock& staged = queue.slots[slot].staged;
    const auto* channel = HostRecord<WorkChannel>(staged.channel);
    const uint64_t command = channel != nullptr ? ChannelCommand(*channel, staged.ring_index) : 0;
    if (commands != nullptr) commands[listed] = command;
    if (channels != nullptr) channels[listed] = staged.channel;
    if (counters != nullptr) {
      OrvArbAccumulate(number, subqueue);
      counters[listed] = 0;
    }
    ++listed;
  }
  return listed;
}

void OrvSlotsSave(wire::GfxHardwareQueue& queue) {
  const uint32_t number = queue.number;
  if (number >= kHardwareQueues) return;
  const SchedulerTable& table = orvProcessor.tables[number];
  for (uint32_t active = queue.active; active != 0; active &= active - 1) {
    const uint32_t slot = static_cast<uint32_t>(std::countr_zero(active));
    wire::GfxStagingBlock& staged = queue.slots[slot].staged;
    staged.list = table.slots[slot].start;
    staged.resume = table.slots[slot].position;
    staged.priority = table.priority[slot];
  }
}

}  // namespace gpufw
