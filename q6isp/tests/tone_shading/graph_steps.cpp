// The graph stand-in's own step: how many filters the makers made.
#include <cstdint>

#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/tone_shading/tone_graph.h"

namespace {

uint64_t FiltersStep(uint64_t, uint64_t, uint64_t) {
  const tone_test::ToneGraph* graph = tone_test::Graph();
  return graph == nullptr ? 0 : graph->FilterCount();
}

constexpr DrvStep kRows[] = {
    {"filters", &FiltersStep},
};

}  // namespace

DRV_STEPS(graph, kRows);
