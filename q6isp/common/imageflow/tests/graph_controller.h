// The graph test image's camera controller "ISP" on "IO", as the image's. At power-on its channel
// controller "MSC" is the interim one, and the maker rows build under it, on the controller's
// task, what the channel controller's construction and set-up build. The harness's steps run on
// that task too, one at a time, as the channel controller's jobs run there.
#pragma once

#include <cstdint>

#include "q6isp/tests/drivers/DrvHarness.h"

namespace graph_test {

/// Builds "ISP" on the image's channels and powers it on; once, from target_task. False when a
/// maker row failed.
bool MakeController();

/// Runs `step` with a, b and c on the controller's task and answers its result; the caller waits.
uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c);

}  // namespace graph_test
