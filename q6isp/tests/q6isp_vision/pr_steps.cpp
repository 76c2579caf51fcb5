// The shell's own steps: what the image stands on.
//   prgraph   the maker rows that ran
//   prclient  1 when the interim channel controller holds a neural-engine client
#include <array>

#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/vision_controller.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"

namespace {

uint64_t GraphMakers(uint64_t, uint64_t, uint64_t) {
  const vision_test::VisionGraph* graph = vision_test::Graph();
  return graph != nullptr ? graph->makers_run() : 0;
}

uint64_t ClientHeld(uint64_t, uint64_t, uint64_t) {
  return vision_test::HeldOmbrelClient() != nullptr ? 1 : 0;
}

constexpr std::array<DrvStep, 2> kRows{{
    {"prgraph", GraphMakers},
    {"prclient", ClientHeld},
}};

}  // namespace

DRV_STEPS(pr, kRows);
