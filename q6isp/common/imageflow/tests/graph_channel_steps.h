// What the graph's channel steps share: the graph the boot built, and a step run on it for a
// valid channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"

namespace graph_test {

/// The graph "Flow" of the boot's construction, or null before it exists.
inline CImageFlowQ8* Graph() {
  Construction* built = Built();
  return built != nullptr ? built->graph : nullptr;
}

/// Runs `step` on the graph for a valid channel; kBadArgument without a graph or for a channel
/// out of range.
template <typename Step>
uint64_t OnChannel(uint64_t ch, Step step) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || ch >= kChannels) return kBadArgument;
  return static_cast<uint64_t>(static_cast<int64_t>(step(*graph, static_cast<size_t>(ch))));
}

}  // namespace graph_test
