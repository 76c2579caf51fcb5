// The blur-metric filter of a focus-capable channel, as the image flow makes it at channel set-up.
#include <cstdio>

#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_makers.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"

namespace focus_test {

CObject* MakeBlurMFilter(CObject* graph, uint32_t channel) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%s%02u", graph->NameGet(), kBlurMSuffix,
                static_cast<unsigned>(channel));
  auto* filter = new CBlurM(name, graph, kBlurMPriority, channel);
  static_cast<void>(
      filter->PropertyWrite(q6isp::wire::ISP_PROPERTY_BLURM_RPC_MODE, CBlurM::kRemoteAnswered, -1));
  return filter;
}

}  // namespace focus_test
