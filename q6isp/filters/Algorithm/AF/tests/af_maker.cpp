// The focus filter as the image flow makes it: graph + "AFDualPrime", priority P + 3, channels 0
// to 5; then the focus history buffers of each focus-capable channel. And its binding to the
// capture stand-in, as the graph binds a channel to its capture filter.
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_makers.h"

namespace focus_test {

namespace {

constexpr uint32_t kHistoryBuffers = 1;
constexpr bool kNow = true;

}  // namespace

CObject* MakeAFFilter(CObject* graph, uint32_t focusCapable) {
  auto* af = new CAFVelmo(graph->NameAppend(kAFSuffix), graph, kAFPriority, 0, kChannels);
  for (uint32_t channel = 0; channel < kChannels; ++channel) {
    if ((focusCapable >> channel & 1) != 0) {
      (void)af->AllocateAFHistoryBuffers(channel, kHistoryBuffers, kNow);
    }
  }
  return af;
}

bool BindAFChannel(CObject* object, uint32_t channel, CPipe* input, CPipe* output0, CPipe* output1,
                   CBufferPool* results) {
  auto* af = static_cast<CAFVelmo*>(object);
  if (af == nullptr) return false;
  (void)af->BindInput(channel, 0, 0, input);
  (void)af->BindOutput(channel, 0, 0, output0);
  (void)af->BindOutput(channel, 1, 0, output1);
  (void)af->BindBufferPool(channel, 0, 0, results);
  if (!af->IsStarted()) (void)af->Start();
  (void)af->ChannelStart(channel);
  return true;
}

}  // namespace focus_test
