// Submission: the data masters' submit and idle routines of the routine table. A submit places
// one work command's control list on a free slot of its data master's hardware queue that the
// completion tracking allows, and counts the job; it answers 0 when the work must wait.
//
// A channel takes one of 32 tracking indices before its first job is placed; a channel that finds
// none waits until another channel's last job has finished.
#include <atomic>
#include <bit>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/events.h"
#include "gpufw/graph/graph.h"
#include "gpufw/parambuf/parambuf.h"
#include "gpufw/queues/command_record.h"
#include "gpufw/queues/queues.h"
#include "gpufw/queues/tracking.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/wire/work_commands.h"
#include "hal/memory.h"
#include "kernel/arch/cache.h"

namespace gpufw {
namespace {

using wire::DagEntry;
using wire::WorkChannel;

constexpr uint32_t kTraceNoSlot = 0x406;
constexpr uint32_t kTraceClassQueues = 4;
constexpr uint32_t kVertexBufferIndex = wire::vertex_command::kParamBuffer,
                   kVertexBufferRecord = wire::vertex_command::kParamBufferRecord;
/// Pixel state record: one counter per served partial-render request.
constexpr uint32_t kPartialRenderCounts = wire::pixel_state::kServed,
                   kPartialRenderStride = wire::pixel_state::kClassStride;
constexpr uint32_t kStartOpcodes[] = {wire::opcode::START_VERTEX, wire::opcode::START_PIXEL,
                                      wire::opcode::START_PIXEL_RESUME,
                                      wire::opcode::START_COMPUTE};

enum Result : uint32_t { kWait = 0, kTaken = 1, kDeferred = 2 };

uint64_t AddressOf(const void* record) { return hal::AddressOf(record).value(); }

}  // namespace

bool OrvPowerSequencingHolds(uint32_t dm) {
  const uint32_t power = orvBackgroundPower;
  if ((power & (background_power::kQuiescing | background_power::kPowerDownRequested)) == 0)
    return false;
  if (dm == 0) return true;
  const DmState vertex = DmState::Of(0);
  if (!vertex) return true;
  for (const uint32_t offset : wire::kVertexStallWords) {
    if (base::ReadOnce(vertex.Word(offset)) != 0) return false;
  }
  return true;
}

namespace {

/// Step 6: the list's bytes reach memory before the GPU reads them; its first records are
/// fetched ahead.
void ListPrepare(uint64_t list, uint32_t length) {
  const auto bytes = HostBytes(list, length);
  if (!bytes || bytes->empty()) return;
  MRL_cache_clean_invalidate(hal::Address(list), length);
  const auto word = base::Load<base::Le<uint32_t>>(*bytes);
  const auto opcode = word ? wire::opcode::kField.as<uint32_t>(*word) : 0;
  for (const uint32_t start : kStartOpcodes) {
    if (opcode == start) __builtin_prefetch(bytes->data());
  }
}

/// Step 5: the staging block of the chosen slot.
void Stage(const DmState& state, WorkChannel& channel, const CommandRecord& command,
           const DagEntry& entry) {
  wire::GfxHardwareQueue& queue = state.queue();
  const uint32_t aux = command.layout().auxiliary;
  const uint32_t base_priority = state.tracking().submissions;
  queue.staging = {};
  queue.staging.priority = base_priority | (base::ReadOnce(channel.level) & 3) << 30;
  queue.staging.list = command.list();
  queue.staging.auxiliary = aux != 0 ? command.U64(aux) : 0;
  queue.staging.auxiliary_length = aux != 0 ? command.U32(aux + 8) : 0;
  queue.staging.channel = AddressOf(&channel);
  queue.staging.ring_index = entry.ring_index;
  queue.staging.entry = AddressOf(&entry);
  queue.staging.extra = command.layout().extra != 0 ? command.U8(command.layout().extra) : 0;
}

/// Step 4: the lowest free slot that the tracking allows, or none.
bool ChooseSlot(const DmState& state) {
  wire::GfxHardwareQueue& queue = state.queue();
  const uint32_t allowed = state.tracking().not_submitted;
  const uint32_t free = queue.free & allowed & 0xFFFF;
  if (free == 0) {
    queue.chosen = wire::kNoSlot;
    if (TraceOn(kTraceClassQueues)) gpu_trace(kTraceNoSlot, queue.number, queue.free, allowed);
    return false;
  }
  queue.chosen = static_cast<uint32_t>(std::countr_zero(free));
  return true;
}

/// Steps 8 and 9: the arbitration learns of the job; a channel that may preempt is checked.
void Announce(const DmState& state, WorkChannel& channel) {
  const uint32_t lanes = state.LaneWord(channel);
  const uint32_t level = base::ReadOnce(channel.level) & 3;
  OrvArbNoteSubmit(state.Unit(channel), lanes, level, false);
  const uint32_t mask = base::ReadOnce(channel.arbitration_mask);
  if ((mask & lanes) != 0 && base::ReadOnce(channel.wait_class) != 1 && (lanes & ~mask) == 0)
    tracking::track_preempt_check(state);
}

/// Step 10.
void Count(const DmState& state, WorkChannel& channel) {
  wire::GfxTracking& record = state.tracking();
  record.jobs += 1u;
  uint8_t& lane = state.Lane(channel);
  lane = static_cast<uint8_t>(lane + 1);
  base::WriteOnce(channel.submitted, base::ReadOnce(channel.submitted) + 1);
  if (base::ReadOnce(channel.counted) != 0) record.counted += 1u;
}

/// The channel of a job about to be submitted takes a tracking index, from a channel whose work
/// only waits in the graph when none is free.
bool Track(const DmState& state, WorkChannel& channel, uint32_t dm) {
  wire::GfxTracking& record = state.tracking();
  const uint64_t address = AddressOf(&channel);
  if (tracking::track_add(record, channel, address, dm)) return true;
  const bool full = record.free_channels == 0 || record.free_positions == 0;
  return full && tracking::track_reclaim(record) &&
         tracking::track_add(record, channel, address, dm);
}

/// A partial render's pixel work goes on a slot again, without a new completion or tracking.
uint32_t SubmitContinuation(const DmState& state, WorkChannel& channel,
                            const CommandRecord& command, DagEntry& entry) {
  if (command.kind() != static_cast<uint32_t>(wire::CommandType::kPixel)) return kDeferred;
  command.Set32(wire::pixel_command::kContinuation, 1);
  OrvSlotReclaim(state.queue());
  if (!ChooseSlot(state)) return kWait;
  Stage(state, channel, command, entry);
  ListPrepare(command.list(), command.list_length());
  const uint32_t request = (entry.flags >> 1) & 7;
  uint32_t& served = state.Word(kPartialRenderCounts + kPartialRenderStride * request);
  base::WriteOnce(served, base::ReadOnce(served) + 1);
  OrvDmMarkBusy(1);
  graph::ContinuationTaken(entry);
  OrvSlotStart(state.queue(), command.trace_value(), command.list_length());
  Announce(state, channel);
  return kDeferred;
}

uint32_t Submit(uint32_t dm, WorkChannel& channel, uint64_t address, uint64_t, DagEntry& entry) {
  const DmState state = DmState::Of(dm);
  if (!state || OrvPowerSequencingHolds(dm) || !OrvCanSubmit()) return kWait;
  if (dm == 0) OrvPBVertexRequest(entry);
  const std::optional<CommandRecord> command = CommandRecord::At(address);
  if (!command || command->data_master() != dm) return kTaken;
  if (dm == 1 && DagEntry::kContinuation.in(entry.flags))
    return SubmitContinuation(state, channel, *command, entry);
  if (!Track(state, channel, dm)) return kWait;
  if (dm == 0) OrvPBPrepare(command->U32(kVertexBufferIndex), command->U64(kVertexBufferRecord));
  if (auto* record = HostRecord<wire::GfxCompletionRecord>(command->completion())) {
    if (record->on_list == 0) record->stamp_value = command->stamp_value();
    OrvCompletionListInsert(channel.completions, command->completion());
  }
  if (!ChooseSlot(state)) return kWait;
  Stage(state, channel, *command, entry);
  ListPrepare(command->list(), command->list_length());
  const uint32_t slot = state.queue().chosen;
  tracking::track_submit(state, channel, slot);
  OrvGpuBusyMark(true, base::ReadOnce(channel.level) & 3);
  OrvDmMarkBusy(dm);
  OrvSlotStart(state.queue(), command->trace_value(), command->list_length());
  Announce(state, channel);
  Count(state, channel);
  return kTaken;
}

uint32_t SubmitVertex(WorkChannel& channel, uint64_t command, uint64_t attachment,
                      DagEntry& entry) {
  return Submit(0, channel, command, attachment, entry);
}
uint32_t SubmitPixel(WorkChannel& channel, uint64_t command, uint64_t attachment, DagEntry& entry) {
  return Submit(1, channel, command, attachment, entry);
}
uint32_t SubmitCompute(WorkChannel& channel, uint64_t command, uint64_t attachment,
                       DagEntry& entry) {
  return Submit(2, channel, command, attachment, entry);
}

void Idle(uint32_t dm) {
  const DmState state = DmState::Of(dm);
  if (!state || state.queue().active != 0) return;
  OrvDmIdleWords(state);
  OrvDmMarkIdle(dm);
}

void IdleVertex(uint32_t) { Idle(0); }
void IdlePixel(uint32_t) { Idle(1); }
void IdleCompute(uint32_t) { Idle(2); }

uint32_t RetireVertex(WorkChannel* channel, uint64_t command, uint32_t phase, DagEntry* entry);
uint32_t RetirePixel(WorkChannel* channel, uint64_t command, uint32_t phase, DagEntry* entry);
uint32_t RetireCompute(WorkChannel* channel, uint64_t command, uint32_t phase, DagEntry* entry);

}  // namespace

uint32_t OrvRetire(uint32_t dm, WorkChannel* channel, uint64_t command, uint32_t phase,
                   DagEntry* entry);

namespace {
uint32_t RetireVertex(WorkChannel* channel, uint64_t command, uint32_t phase, DagEntry* entry) {
  return OrvRetire(0, channel, command, phase, entry);
}
uint32_t RetirePixel(WorkChannel* channel, uint64_t command, uint32_t phase, DagEntry* entry) {
  return OrvRetire(1, channel, command, phase, entry);
}
uint32_t RetireCompute(WorkChannel* channel, uint64_t command, uint32_t phase, DagEntry* entry) {
  return OrvRetire(2, channel, command, phase, entry);
}
}  // namespace

/// The routine table is constant: the host's initialisation request only clears the graph.
constexpr graph::Routines graph::orvDmRoutines = {
    .submit = {SubmitVertex, SubmitPixel, SubmitCompute},
    .idle = {IdleVertex, IdlePixel, IdleCompute},
    .retire = {RetireVertex, RetirePixel, RetireCompute},
};

void OrvDmIdleWords(const DmState& state) { state.CheckCountersClear(); }

namespace {

/// The fault record, resolved once for each address that the root gives it, as the state records
/// are: every submission and every kick asks for its state.
const wire::GfxFaultRecord* FaultRecord() {
  static constinit uint64_t known = 0;
  static constinit const wire::GfxFaultRecord* record = nullptr;
  const uint64_t address = base::ReadOnce(orvHost.root->fault_record);
  if (address != known || record == nullptr) {
    known = address;
    record = HostRecord<wire::GfxFaultRecord>(address);
  }
  return record;
}

}  // namespace

bool OrvCanSubmit() {
  const auto* fault = FaultRecord();
  const uint32_t fault_state = fault != nullptr ? base::ReadOnce(fault->state) : 0;
  if (fault_state == 1) {
    bool cleared = false;
    for (uint32_t dm = 0; dm < 3; ++dm) {
      const DmState state = DmState::Of(dm);
      if (!state || state.AnySubqueueBusy()) continue;
      cleared |= state.Halted();
      state.HaltsClear();
    }
    if (cleared) orvThreads.recovery.Post(recovery_event::kRequest);
  }
  if (fault_state != 0) return false;
  for (uint32_t dm = 0; dm < 3; ++dm) {
    const DmState state = DmState::Of(dm);
    if (state && state.Halted()) return false;
  }
  return true;
}

}  // namespace gpufw
