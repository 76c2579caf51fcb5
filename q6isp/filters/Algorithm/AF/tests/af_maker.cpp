// The focus filter as the image flow makes and binds it: one filter for channels 0 to 5, history
// buffers for each focus-capable channel, and a channel bound to the capture line's pipes.
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_makers.h"

namespace focus_test {

CObject* MakeAFFilter(CObject* graph, uint32_t focusCapable) {
  auto* af = new CAFVelmo(graph->NameAppend(kAFSuffix).text, graph, kAFPriority, 0, kChannels);
  for (uint32_t channel = 0; channel < kChannels; ++channel) {
    if ((focusCapable >> channel & 1) != 0) {
      static_cast<void>(af->AllocateAFHistoryBuffers(channel, 1, true));
    }
  }
  return af;
}

bool BindAFChannel(CObject* filter, uint32_t channel, CPipe* input, CPipe* output0, CPipe* output1,
                   CBufferPool* results) {
  auto* af = static_cast<CAFVelmo*>(filter);
  if (af == nullptr) return false;
  if (af->BindInput(channel, 0, 0, input) != 0) return false;
  if (af->BindOutput(channel, 0, 0, output0) != 0) return false;
  if (af->BindOutput(channel, 1, 0, output1) != 0) return false;
  if (af->BindBufferPool(channel, 0, 0, results) != 0) return false;
  if (!af->IsStarted() && af->Start() != 0) return false;
  return af->ChannelStart(channel) == 0;
}

}  // namespace focus_test
