// The fault handler on "recovery". A recoverable hang only changes the fault state. A fatal one
// is taken to the end: the vertex work's scratch memory is cleared, kicks are held back, the
// threads' work is reset when the host asks for it, the fault is reported and acknowledged, the
// GPU is powered down and the queues start again. Kicks that came meanwhile are then delivered in
// order, so no channel's work is lost.
#include <bit>
#include <cstring>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbiter.h"
#include "gpufw/controllist/list.h"
#include "gpufw/events.h"
#include "gpufw/irq/irq.h"
#include "gpufw/power.h"
#include "gpufw/power/perf_state.h"
#include "gpufw/queues/command_record.h"
#include "gpufw/queues/queues.h"
#include "gpufw/recovery/recovery.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/wire/messages.h"
#include "gpufw/work.h"
#include "hal/cpu.h"
#include "kernel/arch/cache.h"
#include "kernel/dev/interrupt.h"
#include "kernel/endpoints/mbi.h"

namespace gpufw {
namespace {

using wire::GfxFaultRecord;

/// The statistics record of a fatal fault.
constexpr uint32_t kStatsFault = 7;
/// The reset events of the threads that step 8 resets.
constexpr uint32_t kInterruptReset = interrupt_bit::kModeIdle;
constexpr uint32_t kPowerReset = power_event::Bit(power_event::kReset);
constexpr uint32_t kBackgroundReset = background_event::kReset;
/// A vertex command's scratch memory: its context, address and length.
namespace vertex_scratch {
inline constexpr uint32_t kContext = wire::vertex_command::kContext,
                          kAddress = wire::vertex_command::kScratch,
                          kLength = wire::vertex_command::kScratchBytes;
}

/// The list faults the handler has seen.
constinit uint32_t list_faults_seen = 0;
constinit bool wait_for_idle_said = false;

GfxFaultRecord* FaultRecord() { return HostRecord<GfxFaultRecord>(orvHost.root->fault_record); }

/// A control list that could not go on is a fault of its data master, on the slot it ran from.
struct ListFaultSlot {
  bool found = false;
  uint32_t slot = kNoSlot;
};
ListFaultSlot ListFaultNote(GfxFaultRecord& fault, uint64_t status) {
  if (orvListFault.count == list_faults_seen) return {};
  list_faults_seen = orvListFault.count;
  if ((status & orvFaultBits()) != 0 || orvListFault.queue >= kFirmwareQueue) return {};
  fault.hang_found = 0;
  fault.subqueue_found = 0;
  fault.data_master_found = 1;
  fault.data_master = kDataMasterOfQueue[orvListFault.queue];
  return {.found = true, .slot = orvListFault.slot};
}

void FatalCount(GfxFaultRecord& fault) {
  for (uint32_t dm = 0; dm < 3; ++dm) {
    const DmState state = DmState::Of(dm);
    if (state && state.Halted()) ++fault.halts[dm];
  }
  ++fault.fatal;
}

/// Step 6: the scratch memory of every vertex command still on the GPU; answers the first two.
void VertexScratchClear(uint64_t (&collected)[2]) {
  const DmState vertex = DmState::Of(0);
  if (!vertex || !vertex.AnySubqueueBusy()) return;
  uint64_t commands[kSubqueues] = {};
  const uint32_t listed = OrvQueueRunningJobs(vertex.queue(), nullptr, commands, nullptr);
  uint32_t cleared = 0;
  for (uint32_t i = 0; i < listed; ++i) {
    const std::optional<CommandRecord> command = CommandRecord::At(commands[i]);
    if (!command || command->kind() != 0) continue;
    if (cleared < 2) collected[cleared] = commands[i];
    ++cleared;
    const uint32_t context = command->U32(vertex_scratch::kContext);
    const uint64_t scratch = command->U64(vertex_scratch::kAddress);
    const uint32_t length = command->U32(vertex_scratch::kLength);
    const uint64_t address = OrvMapGPUVA(scratch, context);
    if (const auto bytes = HostBytes(address, length)) std::memset(bytes->data(), 0, length);
    OrvUnmapGPUVA(scratch, context, length);
  }
}

/// Step 7: kicks and stamps queue up in the endpoint; the GPU's line stays masked.
void HostLinkHold() {
  (void)MRL_mbi_endpoint_detach(wire::kInterruptsEndpoint);
  MRL_interrupt_disable(kGpuLine);
  MRL_interrupt_disable(kGpuLine);
}

void ThreadReset(orvEventWord& word, _mrl_thread* thread, uint32_t reset) {
  word.Clear();
  word.Post(reset);
  // The thread runs its reset before this one goes on and clears the words below.
  orvBoostAndWaitIdle(thread);
}

/// Step 8, when the host asks for it.
void ThreadsReset() {
  if (uint32_t{orvHost.control->thread_reset} == 0) return;
  ThreadReset(orvThreads.interrupt, orvThreads.interrupt_thread, kInterruptReset);
  ThreadReset(orvThreads.power, orvThreads.power_thread, kPowerReset);
  ThreadReset(orvThreads.background, orvThreads.background_thread, kBackgroundReset);
  if (orvSampler.active != 0) {
    orvSampler.active = 0;
    orvSampler.run_values[0] = orvSampler.run_values[1] = 0;
    orvThreads.sampler.Post(1);
  }
  {
    kernel::LockGuard counters(orvLocks.counter);
    for (auto& unit : arbitration::orvArbiter.counters) {
      for (arbitration::Counter& counter : unit) counter = {};
    }
  }
  orvThreads.recovery.Clear();
  orvThreads.interrupt.Clear();
  orvThreads.power.Clear();
}

/// One byte a hardware queue: enabled, preempting, busy, and the slot of its oldest sub-queue.
uint8_t QueueStatus(uint32_t queue) {
  const SchedulerTable& table = orvProcessor.tables[queue];
  const uint32_t oldest = recovery::OldestSubqueue(queue, table.masks[3]);
  const uint32_t slot = oldest < kSubqueues ? table.slot_of[oldest] : kNoSlot;
  return static_cast<uint8_t>((table.enabled != 0 ? 1 : 0) | (table.preempting != 0 ? 2 : 0) |
                              (table.busy != 0 ? 4 : 0) | (slot & 0x1F) << 3);
}

struct Culprit {
  uint32_t command = wire::GfxFaultEvent::kUnknownCommand;
  uint32_t context = 0;
};

/// Step 10: the command that the found data master's sub-queue (or the failed list) ran.
Culprit CulpritOf(const GfxFaultRecord& fault, ListFaultSlot list) {
  if (fault.data_master_found == 0 || fault.data_master > 2) return {};
  const DmState state = DmState::Of(fault.data_master);
  if (!state) return {};
  const uint32_t subqueue = fault.subqueue_found != 0 ? fault.subqueue : 0;
  uint32_t slot = list.found ? list.slot : kNoSlot;
  if (!list.found && subqueue < kSubqueues) slot = state.table().slot_of[subqueue];
  if (slot >= kSlots) return {};
  const wire::GfxStagingBlock& staged = state.queue().slots[slot].staged;
  const auto* channel = HostRecord<wire::WorkChannel>(staged.channel);
  if (channel == nullptr) return {};
  Culprit culprit{.context = base::ReadOnce(channel->context)};
  const std::optional<CommandRecord> command =
      CommandRecord::At(ChannelCommand(*channel, staged.ring_index));
  // The identifier is the u32 that starts with the command's stamp index.
  if (command) culprit.command = command->U32(command->layout().stamp_index);
  return culprit;
}

void Report(const GfxFaultRecord& fault, ListFaultSlot list, const uint64_t (&vertex)[2]) {
  if (base::ReadOnce(fault.halt_request) != 0) {
    MRL_dcache_clean_invalidate_whole();
    return;
  }
  const Culprit culprit = CulpritOf(fault, list);
  OrvStatsAdd(kStatsFault, {0, culprit.context});
  MRL_dcache_clean_invalidate_whole();
  wire::GfxFaultEvent event{};
  event.type = wire::GfxEvent::kFault;
  event.halt_token = orvHost.map_ring != nullptr ? orvHost.map_ring->halt_token : 0;
  event.command = culprit.command;
  event.context = culprit.context;
  // Bit 0: recovery in progress; bits 1 to 3: the interrupt side's mode.
  event.flags = (orvRecoveryFlag != 0 ? 1u : 0u) | (orvInterruptMode & 0xE);
  for (uint32_t dm = 0; dm < 4; ++dm) {
    event.queues[dm] = QueueStatus(dm < 3 ? kQueueOfDataMaster[dm] : kFirmwareQueue);
  }
  event.vertex_commands[0] = vertex[0];
  event.vertex_commands[1] = vertex[1];
  OrvEventPost(std::bit_cast<wire::GfxEvent>(event));
}

/// Step 11: the host has seen the fault before the GPU goes down.
void HostAcknowledgeAwait() {
  wire::GfxMapRing* ring = orvHost.map_ring;
  if (ring == nullptr) return;
  base::WriteOnce(ring->fault_reported, 1u);
  base::WriteOnce(ring->halt_token, ring->halt_token + 1);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  while (base::ReadOnce(ring->fault_acknowledged) == 0) hal::relax();
  base::WriteOnce(ring->fault_acknowledged, 0u);
}

/// The reset stopped whatever ran: each busy sub-queue gives back what its work held, and the
/// work's slot stays armed, to run again from the start of its list after the power-up.
void StoppedWorkRelease() {
  kernel::LockGuard hold(orvLocks.interrupt);
  for (uint32_t queue = 0; queue < kFirmwareQueue; ++queue) {
    SchedulerTable& table = orvProcessor.tables[queue];
    for (uint32_t busy = table.busy; busy != 0; busy &= busy - 1) {
      const auto subqueue = static_cast<uint32_t>(std::countr_zero(busy));
      const uint32_t slot = table.slot_of[subqueue];
      const uint64_t start = slot < kSlots ? table.slots[slot].start : 0;
      controllist::ReleaseSubqueue(table, queue, subqueue, start);
    }
  }
}

/// The list that could not go on is not armed again with the others after the power-up.
void FailedListRetire(const GfxFaultRecord& fault, ListFaultSlot list) {
  if (!list.found || list.slot >= kSlots) return;
  if (const DmState state = DmState::Of(fault.data_master))
    state.queue().slots[list.slot].reclaimed = 1;
}

/// Steps 13 and 14.
void QueuesRestart() {
  StoppedWorkRelease();
  OrvTrackingRearm();
  OrvDmRoutinesInit();
  orvPowerSleepHandshakeSignal();
  (void)MRL_mbi_endpoint_replay(wire::kInterruptsEndpoint);
  orvThreads.background.Post(background_event::kKick0);
}

}  // namespace

void OrvHALWaitForIdle() {
  const wire::GpuPowerRecord* power = orvPowerRecord();
  if (wait_for_idle_said || power == nullptr || power->current_state == 0) return;
  wait_for_idle_said = true;
  orvLog("%s is NOT Implemented for %s", "OrvHALWaitForIdle", "Tz8");
}

void OrvFaultHandle() {
  GfxFaultRecord* record = FaultRecord();
  if (record == nullptr) return;
  GfxFaultRecord& fault = *record;
  const uint64_t status = orvIrqRecoveryPending.status;
  recovery::FaultLocate(fault, status);
  const ListFaultSlot list = ListFaultNote(fault, status);
  const bool decided =
      base::ReadOnce(fault.state) != GfxFaultRecord::kHalted && recovery::HangClassify(fault);
  if (!decided && base::ReadOnce(fault.state) == GfxFaultRecord::kRecoverable) {
    fault.state = GfxFaultRecord::kNone;
    if (OrvWorkPending()) orvThreads.background.Post(background_event::kAllKicks);
  }
  if (base::ReadOnce(fault.state) != GfxFaultRecord::kHalted) return;
  FatalCount(fault);
  uint64_t vertex[2] = {};
  VertexScratchClear(vertex);
  HostLinkHold();
  ThreadsReset();
  OrvHALWaitForIdle();
  Report(fault, list, vertex);
  HostAcknowledgeAwait();
  orvPowerDownForRecovery();
  FailedListRetire(fault, list);
  QueuesRestart();
}

}  // namespace gpufw
