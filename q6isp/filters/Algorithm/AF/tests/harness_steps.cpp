// The harness's own steps: making the focus filters as the graph's set-up does, and saying which
// exist.
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

/// a: the focus-capable channels, one bit a channel. The made:: bits of the filters that exist.
uint64_t MakeStep(uint64_t focusCapable, uint64_t, uint64_t) {
  focus_test::Graph()->MakeFilters(static_cast<uint32_t>(focusCapable));
  return focus_test::Graph()->Made();
}

/// The made:: bits of the filters that exist.
uint64_t FiltersStep(uint64_t, uint64_t, uint64_t) { return focus_test::Graph()->Made(); }

constexpr DrvStep kRows[] = {
    {"mkfocus", &MakeStep},
    {"filters", &FiltersStep},
};

}  // namespace

DRV_STEPS(harness, kRows);
