// The shell's own steps: what the boot built.
#include <array>

#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

/// 1 when the boot's rows have run under a channel controller, else 0.
uint64_t Built(uint64_t, uint64_t, uint64_t) {
  const graph_test::Construction* built = graph_test::Built();
  return built != nullptr && built->controller != nullptr ? 1 : 0;
}

constexpr std::array<DrvStep, 1> kRows{{
    {"rgbuilt", Built},
}};

}  // namespace

DRV_STEPS(rg, kRows);
