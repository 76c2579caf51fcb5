// The phase-detection filter of the focus test image, as the image flow makes it.
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_makers.h"
#include "q6isp/filters/PDAF/CPDAF.h"

namespace focus_test {

CObject* MakePDAFFilter(CObject* graph) {
  auto* pdaf = new CPDAF(graph->NameAppend(kPDAFSuffix), graph, kPDAFPriority, CPDAF::kChannels);
  pdaf->rpcSetupChanged();
  return pdaf;
}

}  // namespace focus_test
