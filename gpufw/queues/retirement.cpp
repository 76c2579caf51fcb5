// Retirement: the data masters' retire routines. Phase 0 takes one finished command into the
// batch and links its stamp into its completion record; phase 1 closes a channel's batch (time
// accounting, tracking, the consumed read index, completion processing); phase 2 ends the scan.
//
// Before the GPU goes down, `OrvPowerDownRetire` retires everything the host dispatched that the
// GPU finished, and keeps the progress of the slots that are still running.
#include <algorithm>
#include <bit>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/events.h"
#include "gpufw/parambuf/parambuf.h"
#include "gpufw/queues/command_record.h"
#include "gpufw/queues/queues.h"
#include "gpufw/queues/tracking.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "hal/memory.h"
#include "kernel/arch/cache.h"

namespace gpufw {
namespace {

using wire::DagEntry;
using wire::WorkChannel;

constexpr uint32_t kTraceStoppedChannel = 27, kTraceStopRequest = 45, kTraceBufferDone = 30;
constexpr uint32_t kChannelRecordBytes = 168;

// What RetireCommand gathers for one data master until BatchClose clears it. `stopped` alone
// outlives the batch, because ScanEnd reports it for the whole scan.
struct RetireBatch {
  uint64_t total = 0;
  uint32_t started = 0;
  uint32_t trace_value = 0;
  // Ring index of the latest command taken; phase 1 derives the consumed index from it.
  uint32_t last_index = 0;
  uint32_t count = 0;
  uint32_t stopped = 0;  ///< Pixel: stop requests of the batch's commands.
  uint64_t buffer = 0;   ///< Pixel: the batch's parameter buffer.
  // Set by ChannelDrain: the total is then accounted as it stands instead of being divided by 24.
  bool plain_total = false;
};

struct RetireState {
  RetireBatch batches[3];
  uint32_t retired[3] = {};
  uint32_t stops = 0;
};
constinit RetireState orvRetire;

uint64_t AddressOf(const void* record) { return hal::AddressOf(record).value(); }

// Empty ranges, and ranges that HostBytes does not resolve, are passed over, so callers may hand
// in a command's list address and length unchecked.
void CleanRange(uint64_t address, uint64_t length) {
  if (length != 0 && HostBytes(address, length))
    MRL_cache_clean_invalidate(hal::Address(address), length);
}

// Runs its work once per batch; `started` falls back to 0 when BatchClose clears the batch.
void BatchStart(uint32_t dm, RetireBatch& batch) {
  if (batch.started != 0) return;
  const DmState state = DmState::Of(dm);
  if (state) {
    wire::GfxHardwareQueue& queue = state.queue();
    // Idle marking depends on an up-to-date active mask, hence the reclaim inside this branch.
    // With an immediate power-down requested the branch is skipped, and the reclaim below is the
    // only one.
    if (base::ReadOnce(orvHost.control->immediate_power_down) == 0) {
      OrvSlotReclaim(queue);
      if (queue.active == 0) {
        OrvDmIdleWords(state);
        OrvDmMarkIdle(dm);
      }
    }
    OrvSlotReclaim(queue);
  }
  batch.started = 1;
}

/// A render's memory use, and the high-water record of its kind.
void UsageUpdate(const CommandRecord& command) {
  const uint64_t usage = command.U64(wire::pixel_command::kUsage);
  auto* record = HostRecord<wire::GfxRenderUsage>(usage);
  if (record == nullptr) return;
  record->total += static_cast<uint32_t>(record->allocated) + record->extra;
  auto* high = HostRecord<wire::GfxHighWater>(record->high_water);
  if (high == nullptr) return;
  // A requested reset clears the old marks and the request itself before the maxima are taken, so
  // the new marks begin with this render's values.
  if (high->reset != 0) {
    high->memory = high->pages = high->reserved_08 = high->reserved_0c = high->reset = 0;
  }
  high->memory = std::max<uint32_t>(high->memory, record->total);
  const uint64_t buffer = command.U64(wire::pixel_command::kParamBuffer);
  high->pages = std::max(high->pages, OrvPBPagesInUse(buffer));
}

/// Pixel kind 1: a stop request ends the channel's retirement until the host resumes it.
bool PixelStopped(WorkChannel& channel, const CommandRecord& command) {
  // kStopped makes the stop happen once per command. When the same command is met again after the
  // host has resumed the channel, it is no longer held here and retires normally.
  const bool asked = command.U32(wire::pixel_command::kStopRequest) != 0 &&
                     command.U32(wire::pixel_command::kStopAsked) != 0 &&
                     command.U32(wire::pixel_command::kStopped) == 0;
  if (!asked) return false;
  command.Set32(wire::pixel_command::kStopped, 1);
  // This flag makes RetireCommand hold back the channel's later pixel commands, and makes
  // ChannelDrain leave the channel alone.
  base::WriteOnce(channel.stopped, 1u);
  ++orvRetire.stops;
  wire::GfxWorkStoppedEvent event{};
  event.type = wire::GfxEvent::kWorkStopped;
  event.subtype = 1;
  const uint64_t tag = command.U64(wire::pixel_command::kTag);
  // The event carries the tag with its 32-bit halves exchanged: 0x0000000100000002 becomes
  // 0x0000000200000001.
  event.tag = tag >> 32 | tag << 32;
  OrvEventPost(std::bit_cast<wire::GfxEvent>(event));
  if (TraceOn(0)) gpu_trace(kTraceStopRequest, 1, command.address());
  return true;
}

/// Step 2 of phase 0: the command's stamp joins its completion record.
void StampLink(uint32_t dm, const WorkChannel& channel, const CommandRecord& command) {
  auto* record = HostRecord<wire::GfxCompletionRecord>(command.completion());
  if (record == nullptr) return;
  const uint32_t slot = command.stamp_slot();
  // Eight slots are named, but only four addresses fit before the next mask.
  if (slot < wire::kStampSlots) {
    record->stamps[dm].entries[slot] = command.stamp_entry();
    record->stamps[dm].mask |= 1u << slot;
  } else {
    orvLog("Stamp slot %u of command %llx ignored", slot,
           static_cast<unsigned long long>(command.address()));
  }
  // The record's counts and kick bits are updated even when the stamp slot was out of range, so
  // they follow retired commands and not stored stamps.
  record->context = base::ReadOnce(channel.context);
  ++record->retired;
  ++record->progress[dm];
  record->kick_bits |= command.kick_bits();
}

// Answers 0 when the command must stay where it is because its channel is stopped, and 1
// otherwise. A command that cannot be read, or that belongs to another data master, also gives 1
// but is not counted in the batch.
uint32_t RetireCommand(uint32_t dm, WorkChannel& channel, uint64_t address, const DagEntry& entry) {
  RetireBatch& batch = orvRetire.batches[dm];
  BatchStart(dm, batch);
  const std::optional<CommandRecord> command = CommandRecord::At(address);
  if (!command || command->data_master() != dm) return 1;
  const bool pixel = command->kind() == static_cast<uint32_t>(wire::CommandType::kPixel);
  if ((pixel || dm == 2) && base::ReadOnce(channel.stopped) != 0) {
    if (TraceOn(0)) gpu_trace(kTraceStoppedChannel, dm, AddressOf(&channel));
    return 0;
  }
  if (pixel) {
    // The stop test comes before any accounting. A held command is presented again later, and its
    // memory use and stamp would otherwise be counted twice.
    if (PixelStopped(channel, *command)) return 0;
    UsageUpdate(*command);
    batch.buffer = command->U64(wire::pixel_command::kParamBuffer);
    batch.stopped += command->U32(wire::pixel_command::kStopRequest);
  }
  batch.last_index = entry.ring_index;
  batch.trace_value = command->trace_value();
  ++orvRetire.retired[dm];
  StampLink(dm, channel, *command);
  batch.total += command->size_word();
  ++batch.count;
  CleanRange(address, command->layout().size);
  CleanRange(command->list(), command->list_length());
  return 1;
}

void ConsumedIndexSet(WorkChannel& channel, uint32_t consumed) {
  if (auto* info = HostRecord<wire::GfxChannelInfo>(channel.info))
    base::WriteOnce(info->consumed, consumed);
  if (orvHost.init.host_mapped == 0) MRL_cache_clean(&channel, kChannelRecordBytes);
}

// Wraps at the ring size: in a ring of 8, index 7 is followed by 0. If the size is unknown or 0
// the index just grows by one, which avoids a division by zero.
uint32_t NextIndex(const WorkChannel& channel, uint32_t index) {
  const auto* info = HostRecord<wire::GfxChannelInfo>(channel.info);
  const uint32_t size = info != nullptr ? base::ReadOnce(info->ring_size) : 0;
  return size != 0 ? (index + 1) % size : index + 1;
}

// `consumed` is the index after the last command taken, stored for the host. A batch without
// commands skips the accounting but is still cleared.
void BatchClose(uint32_t dm, WorkChannel& channel, uint32_t consumed) {
  RetireBatch& batch = orvRetire.batches[dm];
  const DmState state = DmState::Of(dm);
  if (batch.count != 0 && state) {
    OrvArbUsageCollect(dm);
    // Divides by 24, rounding to nearest: a total of 35 gives 1 and 36 gives 2.
    const uint64_t run = batch.plain_total ? batch.total : (batch.total + 12) / 24;
    tracking::track_account(state.tracking(), dm, static_cast<uint32_t>(run), channel, batch.count);
    tracking::track_complete(state, channel, batch.count);
    OrvArbNoteSubmit(state.Unit(channel), state.LaneWord(channel), channel.level & 3, true);
    // The consumed index is stored before completion processing writes the stamps.
    ConsumedIndexSet(channel, consumed);
    OrvCompletionProcess(channel.completions, batch.trace_value);
    if (dm == 1 && batch.buffer != 0 && OrvPBFinished(batch.buffer)) {
      if (TraceOn(0)) gpu_trace(kTraceBufferDone, 0, batch.buffer);
      {
        // The cleanup runs under the interrupt lock, held for this call alone. The buffer's record
        // is cleaned from the cache afterwards, so the cleanup's changes are covered too.
        kernel::LockGuard hold(orvLocks.interrupt);
        OrvParameterBufferCleanup(batch.buffer);
      }
      CleanRange(batch.buffer, sizeof(wire::GfxParamBuffer));
    }
  }
  // One scan can close batches of several channels, so the stop count is carried over the
  // clearing.
  const uint32_t stopped = batch.stopped;
  batch = {};
  batch.stopped = stopped;
}

void ScanEnd(uint32_t dm) {
  RetireBatch& batch = orvRetire.batches[dm];
  if (dm == 1 && batch.stopped != 0) OrvStatsAdd(stats_type::kPixelStops, {batch.stopped});
  batch.stopped = 0;
}

/// Step 2 of the power-down: one channel's dispatched commands, as phases 0 and 1 would.
void ChannelDrain(uint32_t dm, WorkChannel& channel) {
  auto* info = HostRecord<wire::GfxChannelInfo>(channel.info);
  if (info == nullptr || base::ReadOnce(channel.stopped) != 0) return;
  const uint32_t size = base::ReadOnce(info->ring_size);
  const uint32_t dispatched = base::ReadOnce(info->dispatched);
  uint32_t index = base::ReadOnce(info->consumed);
  // Both indices must lie inside the ring, or the loop below might never meet `dispatched`. With
  // size 8, consumed 6 and dispatched 1 it visits 6, 7 and 0.
  if (size == 0 || dispatched >= size || index >= size) return;
  for (; index != dispatched; index = (index + 1) % size) {
    // RetireCommand reads nothing but the ring index from the entry, so the other fields can stay
    // zero.
    DagEntry entry{};
    entry.ring_index = index;
    if (RetireCommand(dm, channel, ChannelCommand(channel, index), entry) == 0) break;
  }
  // Must be set right before the close, which uses the flag and then clears it with the rest of
  // the batch.
  orvRetire.batches[dm].plain_total = true;
  BatchClose(dm, channel, dispatched);
}

}  // namespace

// Phase 0 needs both a channel and an entry; without them it answers 1, as for a command that
// needs no holding back. Phase 1 must follow the phase 0 calls of the same channel, because it
// closes the batch they filled. Any other phase value ends the scan.
uint32_t OrvRetire(uint32_t dm, WorkChannel* channel, uint64_t command, uint32_t phase,
                   DagEntry* entry) {
  switch (phase) {
    case 0:
      return channel != nullptr && entry != nullptr ? RetireCommand(dm, *channel, command, *entry)
                                                    : 1;
    case 1:
      if (channel != nullptr)
        BatchClose(dm, *channel, NextIndex(*channel, orvRetire.batches[dm].last_index));
      return 1;
    default:
      ScanEnd(dm);
      return 1;
  }
}

void OrvPowerDownRetire() {
  for (uint32_t dm = 0; dm < 3; ++dm) OrvDmMarkIdle(dm);
  OrvUtilisationSave();
  for (uint32_t dm = 0; dm < 3; ++dm) {
    const DmState state = DmState::Of(dm);
    if (!state) continue;
    // Reclaiming first makes the active mask current; a slot whose list has already ended would
    // otherwise keep the data master from counting as idle.
    OrvSlotReclaim(state.queue());
    if (state.queue().active == 0) OrvDmIdleWords(state);
    const wire::GfxTracking& record = state.tracking();
    for (uint32_t index = 0; index < wire::GfxTracking::kChannels; ++index) {
      if (auto* channel = HostRecord<WorkChannel>(record.channels[index]))
        ChannelDrain(dm, *channel);
    }
    ScanEnd(dm);
  }
  {
    kernel::LockGuard hold(orvLocks.interrupt);
    OrvParameterBufferCleanup(0);
  }
  for (uint32_t dm = 0; dm < 3; ++dm) {
    const DmState state = DmState::Of(dm);
    if (!state) continue;
    // Lists may have ended while the channels were drained, so slots are reclaimed once more
    // before saving. OrvSlotsSave then records positions just for slots still active, which
    // OrvQueueInit arms again after power-up.
    OrvSlotReclaim(state.queue());
    OrvSlotsSave(state.queue());
  }
  OrvFwQueueSave();
}

}  // namespace gpufw
