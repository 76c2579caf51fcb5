// The work engine is not in the tree yet: channels are taken from the rings but nothing is
// scheduled, and no data master ever has work.
#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/work.h"

namespace gpufw {

constinit StopFlags orvStopFlags[3];

void OrvQueuesReset() {}
void OrvArbitrationReset() {}

bool OrvWorkPending() { return false; }

bool OrvCanSubmit() {
  const auto* fault = HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
  return !RecoveryPending() &&
         (fault == nullptr || base::ReadOnce(fault->state) != wire::GfxFaultRecord::kHalted);
}

bool OrvDmHasQueuedWork(DataMaster) { return false; }
bool OrvVertexWorkOutstanding() { return false; }
void OrvChannelIngest(DataMaster, const wire::GfxWorkEntry&) {}
bool OrvSchedulerPass() { return false; }
bool OrvPartialRenderPending() { return false; }
void OrvPartialRenderServe() {}
void OrvPBGrow(uint32_t, uint32_t) {}
void OrvPBAnswer(uint32_t) {}
void OrvDependencyReleased() {}
void OrvStopRequest(DataMaster, uint32_t) {}

}  // namespace gpufw
