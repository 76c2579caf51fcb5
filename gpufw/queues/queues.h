// The data masters' side of the work: hardware-queue records and their slots, submission and
// retirement through the routine table, completion records and the event ring, and the
// firmware's own command queue. Everything here runs on the background thread unless it says
// otherwise; the scheduler tables change only under the interrupt lock.
#pragma once

#include <cstdint>

#include "gpufw/queues/dm_state.h"
#include "gpufw/wire/work_layout.h"
#include "gpufw/work.h"

namespace gpufw {

// ---- Hardware-queue records ------------------------------------------------------------------

/// Hands the staged list to the chosen slot. `length` bounds the list; 0 leaves it unbounded.
void OrvSlotStart(wire::GfxHardwareQueue& queue, uint32_t trace_value, uint64_t length = 0);
/// Slots whose list has ended become free again.
void OrvSlotReclaim(wire::GfxHardwareQueue& queue);
/// Each active slot's entry keeps its list's start, position and priority, for a power-up.
void OrvSlotsSave(wire::GfxHardwareQueue& queue);
/// First-time set-up of a record, or re-arming of its active slots after power-up.
void OrvQueueInit(wire::GfxHardwareQueue& queue, uint32_t number);
/// The jobs on the queue's sub-queues, oldest first: their channels and commands (either may be
/// null); with `counters`, the arbitration counters of the unit are brought up to date and each
/// job's element is set to 0. Answers how many were listed (at most 3).
uint32_t OrvQueueRunningJobs(const wire::GfxHardwareQueue& queue, uint64_t* channels,
                             uint64_t* commands, uint32_t* counters);

// ---- Submission ------------------------------------------------------------------------------

/// A data master with no active slot: its halt followers and check counters clear.
void OrvDmIdleWords(const DmState& state);

// ---- Interrupt thread ------------------------------------------------------------------------

/// One control-list pass, inside the sampling lock while counter sampling is on; none while
/// recovery is pending. The caller holds the interrupt lock.
void OrvCommandPass();
/// The vertex data master's events: kind 0 handles the stall events (all of them, or with the
/// queue flag only an examination of both sub-queues); kind 3 is one control-list pass.
void dm_event_handler(uint32_t kind, uint32_t queue_flag);

// ---- Completion ------------------------------------------------------------------------------

void OrvCompletionListInsert(wire::GfxCompletionList& list, uint64_t record);
/// Writes the stamps of every ready record from the list's head.
void OrvCompletionProcess(wire::GfxCompletionList& list, uint32_t trace_value);
/// Appends one entry to the event ring and notifies the host; waits while the ring is full, and on
/// any thread but "recovery" ends that wait when recovery begins.
void OrvEventPost(const wire::GfxEvent& event);

// ---- The firmware's queue --------------------------------------------------------------------

/// Step 7 of the queue reset: the area, its buffer and chunks, its queue record.
void OrvFwQueueSetup();
/// Sends one stop list for data master `dm`'s sub-queues in `mask` and waits until it was taken.
void OrvFwQueueCommand(uint32_t dm, uint64_t owner, uint32_t mask);
/// Sends a preemption list for each busy compute sub-queue in `mask`; true when any was sent.
bool OrvFwQueueComputeCommand(uint32_t mask);
/// The power-down preparation of the firmware queue: finished batches retired, the progress of
/// the others kept in their slot entries.
void OrvFwQueueSave();
wire::GfxFirmwareQueueArea* FirmwareQueueArea();

}  // namespace gpufw
