// The seam between the focus test image and the filters it makes: one maker a filter, defined in
// the filter's own file of this folder once its class is built (<filter>_maker.cpp). Until then
// the declaration stays weak and unresolved, and the graph stand-in makes nothing for it.
#pragma once

#include <cstdint>

class CBufferPool;
class CObject;
class CPipe;

namespace focus_test {

/// `CAFVelmo`(graph + "AFDualPrime", graph, P + 3, 0, 6), then `AllocateAFHistoryBuffers`
/// (channel, 1, true) for each focus-capable channel (bit n for channel n).
[[gnu::weak]] CObject* MakeAFFilter(CObject* graph, uint32_t focusCapable);
/// Binds `channel` of the focus filter to the capture stand-in as the graph binds it to the
/// capture filter: `input` on input port 0, `outputs` on output ports 0 and 1, `results` on pool
/// 0, then starts the filter and the channel. False when it is not a focus filter.
[[gnu::weak]] bool BindAFChannel(CObject* af, uint32_t channel, CPipe* input, CPipe* output0,
                                 CPipe* output1, CBufferPool* results);
/// `CPDAF`(graph + "PDAF", graph, 122, 6), then its `rpcSetupChanged`.
[[gnu::weak]] CObject* MakePDAFFilter(CObject* graph);
/// `CBlurM`(graph + "BlurM" + channel, graph, 123, channel), then property 0x6703 set to 2.
[[gnu::weak]] CObject* MakeBlurMFilter(CObject* graph, uint32_t channel);

}  // namespace focus_test
