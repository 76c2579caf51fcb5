// The work engine's calls that the interrupt service and the power-up make, until the engine's
// own headers are in the tree.
#pragma once

#include <cstdint>

namespace gpufw {

/// One control-list pass, inside the sampling lock while counter sampling is on; none while
/// recovery is pending. The caller holds the interrupt lock.
void OrvCommandPass();
/// The vertex data master's events: kind 0 handles the stall events (all of them, or with the
/// queue flag only an examination of both sub-queues); kind 3 is one control-list pass.
void dm_event_handler(uint32_t kind, uint32_t queue_flag);
/// The power-up's share of the work engine.
void OrvDmRoutinesInit();
void OrvQueuesResetAfterPowerUp();
void OrvTrackingRearm();
/// The arbitration's five time slices: filled with `slice` the first time, re-applied later.
void OrvArbSlicesSet(uint32_t slice);
/// Dynamic weights while several contexts are active, else the fixed ones.
void OrvArbWeightsApply();

}  // namespace gpufw
