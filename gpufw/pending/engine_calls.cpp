// Stand-ins for the work engine's calls of the power and health side, until the engine's files
// are in the tree: no list runs and no data master has work.
#include "gpufw/pending/engine_calls.h"

#include "gpufw/scheduler_table.h"

namespace gpufw {

constinit ProcessorTables orvProcessor;
constinit GpuEvents orvIrqPending;

void OrvCommandPass() {}
void dm_event_handler(uint32_t, uint32_t) {}
void OrvDmRoutinesInit() {}
void OrvQueuesResetAfterPowerUp() {}
void OrvTrackingRearm() {}
void OrvArbSlicesSet(uint32_t) {}
void OrvArbWeightsApply() {}

}  // namespace gpufw
