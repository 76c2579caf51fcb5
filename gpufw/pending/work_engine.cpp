// Parts of the work engine that are not in the tree yet: parameter buffers are never loaded,
// grown or checked; the counter-sampling mark of a control list only advances.
#include "gpufw/controllist/list.h"
#include "gpufw/parambuf/parambuf.h"
#include "gpufw/work.h"

namespace gpufw {

bool OrvPBSelect(uint32_t buffer, bool, uint32_t, bool, bool) {
  return buffer <= wire::kParamBuffers;
}
bool OrvPBBindForWork(uint32_t buffer, bool, uint32_t) { return buffer <= wire::kParamBuffers; }
bool OrvResumeState(uint32_t, uint64_t, bool) { return true; }
void OrvPixelEventCount() {}
void OrvPBVertexRequest(wire::DagEntry&) {}
void OrvPBPrepare(uint32_t, uint64_t) {}
bool OrvPBFinished(uint64_t) { return false; }
void OrvParameterBufferCleanup(uint64_t) {}
uint64_t OrvPBRecord(uint32_t) { return 0; }
uint32_t OrvPBGrowPages(uint64_t, uint32_t) { return 0; }
uint32_t OrvPBPagesInUse(uint64_t) { return 0; }

namespace controllist {

Flow WorkMark(Command& command) { return command.Fetch(20) ? Flow::kNext : Flow::kFault; }

}  // namespace controllist
}  // namespace gpufw
