// The work engine's face to the host link: what the kick handler, the background loop and start-up
// call of the data-master submission, the work channels and the firmware queue.
#pragma once

#include <cstdint>

#include "gpufw/wire/shared_layout.h"

namespace gpufw {

/// Data-master indices of the routine table, the fault record and the statistics.
enum class DataMaster : uint32_t { kVertex = 0, kPixel = 1, kCompute = 2 };

/// Resets the queue records and scheduler tables (start-up step 20).
void OrvQueuesReset();
/// The power-up's share of the work engine: the graph cleared when the host asks for it, the
/// tables reset with every active slot armed again, the completion tracking set up once.
void OrvDmRoutinesInit();
void OrvQueuesResetAfterPowerUp();
/// How many times the tables were reset. A pass that let the interrupt lock go while it waited
/// checks it: a pass whose tables were reset under it has no list to go on with.
uint32_t OrvQueuesResets();
void OrvTrackingRearm();
/// Before the GPU goes down: retires what it finished and keeps the slots' progress.
void OrvPowerDownRetire();
/// Clears the arbitration's multi-context flag (start-up step 10).
void OrvArbitrationReset();

/// True while any host ring is non-empty, a halt or slot flag is set or a slot is active.
bool OrvWorkPending();
/// True when submission may go on: no fault state, no halt words.
bool OrvCanSubmit();
/// Whether the data master's state record shows work bound to one of its sub-queues.
bool OrvDmHasQueuedWork(DataMaster dm);
/// While the background side readies the GPU for a power-down no new work reaches data master
/// `dm`, neither by submission nor by binding a pending slot: vertex work stops, the others go on
/// only while vertex work that they must finish is stalled. A stopped list that could be bound
/// again at once would keep its data master busy for ever.
bool OrvPowerSequencingHolds(uint32_t dm);
/// The vertex data master's pending-work words are non-zero.
bool OrvVertexWorkOutstanding();

/// Takes one work entry of ring `dm`: binds its record to the data master's channel table and
/// hands the channel to the work-channel layer.
void OrvChannelIngest(DataMaster dm, const wire::GfxWorkEntry& entry);
/// One pass of the work-channel scheduler; true when it asks for another.
bool OrvSchedulerPass();
/// Partial-render requests waiting for the scheduler.
bool OrvPartialRenderPending();
void OrvPartialRenderServe();

/// Device-control type 11: grows the queue's parameter buffer; the caller holds the interrupt lock.
void OrvPBGrow(uint32_t queue, uint32_t value);
/// Records the answer state (2 grown, 3 declined) in the vertex data master's request slot.
void OrvPBAnswer(uint32_t state);
/// Device-control type 12: one dependency of the firmware's outstanding count is released.
void OrvDependencyReleased();

/// Queues a firmware stop request for the data master's hardware queues in `mask`.
void OrvStopRequest(DataMaster dm, uint32_t mask);

/// The quiesce flags of each data master.
struct StopFlags {
  bool requested = false;
  bool outstanding = false;
};
extern constinit StopFlags orvStopFlags[3];

}  // namespace gpufw

namespace gpufw {

/// The last control list that could not go on, for the fault handler.
struct ListFault {
  uint32_t count = 0;
  uint32_t queue = 0;
  uint32_t subqueue = 0;
  uint32_t slot = 0;
  uint64_t position = 0;
  uint64_t entry = 0;
};
extern constinit ListFault orvListFault;

/// Sets the sampler's wake flag and wakes it.
void SamplerWake();

}  // namespace gpufw
