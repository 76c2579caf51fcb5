// A bracketing capture's focus helper on a task of its own, as the channel controller runs it:
// it asks the focus filter to focus and hold for the bracket and blocks until the filter
// acknowledges, while the scenario's other calls go on from the debug agent's task.
#include <atomic>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_board.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/os/os.h"

namespace {

constexpr int kCallerPriority = 200;  ///< Below the filters'.
constexpr size_t kCallerStack = 8192;
constexpr uint64_t kNoFilter = 0xDEAD'B800, kBusy = 0xDEAD'B801;

struct BracketCall {
  std::atomic<bool> running{false};
  std::atomic<bool> returned{false};
  std::atomic<int> status{0};
  bool waitAll = false;
};
constinit BracketCall call{};

CAFVelmo* Focus() {
  focus_test::FocusGraph* graph = focus_test::Graph();
  return graph != nullptr ? static_cast<CAFVelmo*>(graph->af()) : nullptr;
}

void Caller() {
  call.status = Focus()->FocusAndSuspendForBracket(focus_test::board::kChannel, call.waitAll);
  call.returned = true;
  call.running = false;
  os::Terminate(os::kThisTask);
}

/// a: wait for all channels. Starts the helper's call on its own task.
uint64_t StartStep(uint64_t waitAll, uint64_t, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  if (call.running) return kBusy;
  call.waitAll = waitAll != 0;
  call.returned = false;
  call.running = true;
  static_cast<void>(os::Spawn("BracketCaller", kCallerPriority, kCallerStack, &Caller, nullptr));
  return 0;
}

/// Bit 32 set once the call returned, bits 0-31 its status.
uint64_t StateStep(uint64_t, uint64_t, uint64_t) {
  return (call.returned ? uint64_t{1} << 32 : 0) | static_cast<uint32_t>(call.status.load());
}

constexpr DrvStep kRows[] = {
    {"bhstart", &StartStep},
    {"bhstate", &StateStep},
};

}  // namespace

DRV_STEPS(bracket, kRows);
