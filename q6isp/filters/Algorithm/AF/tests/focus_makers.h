// The seam between the focus test image and the filters it makes: one maker a filter, defined in
// the filter's own file of this folder once its class is built (<filter>_maker.cpp). Until then
// the declaration stays weak and unresolved, and the graph stand-in makes nothing for it.
#pragma once

#include <cstdint>

class CObject;

namespace focus_test {

/// `CAFVelmo`(graph + "AFDualPrime", graph, P + 3, 0, 6), then `AllocateAFHistoryBuffers`
/// (channel, 1, true) for each focus-capable channel (bit n for channel n).
[[gnu::weak]] CObject* MakeAFFilter(CObject* graph, uint32_t focusCapable);
/// `CPDAF`(graph + "PDAF", graph, 122, 6), then its `rpcSetupChanged`.
[[gnu::weak]] CObject* MakePDAFFilter(CObject* graph);
/// `CBlurM`(graph + "BlurM" + channel, graph, 123, channel), then property 0x6703 set to 2.
[[gnu::weak]] CObject* MakeBlurMFilter(CObject* graph, uint32_t channel);

}  // namespace focus_test
