// Steps of a second caller of the focus filter, as the channel controller's bracketing helper
// calls it: its own task sends the focus-and-suspend-for-bracket command, which stays
// unacknowledged until the filter reaches the hold, while the debug agent's task goes on sending
// other commands to the same filter.
#include <cstdint>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"
#include "vrn/link/ServiceTask.h"

namespace {

constexpr uint64_t kNoFilter = UINT64_MAX;
/// Above the debug agent's 35, so the command is queued before the agent's next one.
constexpr int kCallerPriority = 34;
constexpr size_t kCallerStack = 2048;
constexpr size_t kWindows = 16;

CAFVelmo* Filter() {
  if (focus_test::Graph() == nullptr) return nullptr;
  return static_cast<CAFVelmo*>(focus_test::Graph()->af());
}

/// One call of command 38 on a task of its own; the record says whether and when it returned.
class BracketCaller final : public CObject {
 public:
  BracketCaller(CObject* parent, CAFVelmo& filter, uint32_t channel, bool waitAll)
      : CObject("BracketCaller", parent), filter_(filter), channel_(channel), waitAll_(waitAll) {
    task_.Spawn<&BracketCaller::Run>(this, kCallerPriority, kCallerStack);
  }

  bool returned() const { return returned_; }
  int status() const { return status_; }
  uint64_t returnedAt() const { return returnedAt_; }

 private:
  void Run() {
    task_.ReportRunning();
    status_ = filter_.FocusAndSuspendForBracket(channel_, waitAll_);
    returnedAt_ = IspTimeCodeGet();
    returned_ = true;
  }

  CAFVelmo& filter_;
  uint32_t channel_;
  bool waitAll_;
  volatile bool returned_ = false;
  int status_ = 0;
  uint64_t returnedAt_ = 0;
  vrn::ServiceTask task_;
};

BracketCaller* caller = nullptr;

/// a: channel, b: waitAll. Starts the caller, which blocks in command 38; 0, or kNoFilter.
uint64_t CallStep(uint64_t channel, uint64_t waitAll, uint64_t) {
  CAFVelmo* f = Filter();
  if (f == nullptr || caller != nullptr) return kNoFilter;
  caller = new BracketCaller(CRoot::Instance(), *f, static_cast<uint32_t>(channel), waitAll != 0);
  return 0;
}

/// Bit 32: the caller has returned; bits 0-31 its status. kNoFilter before CallStep.
uint64_t StateStep(uint64_t, uint64_t, uint64_t) {
  if (caller == nullptr) return kNoFilter;
  if (!caller->returned()) return 0;
  return uint64_t{1} << 32 | static_cast<uint32_t>(caller->status());
}

/// a: channel. `WindowWeightGet` of the 16 windows: bits 0-7 the least weight, 8-15 the greatest;
/// a status other than 0 in bits 32-63.
uint64_t WeightsStep(uint64_t channel, uint64_t, uint64_t) {
  CAFVelmo* f = Filter();
  if (f == nullptr) return kNoFilter;
  uint8_t weights[kWindows] = {};
  const int status = f->WindowWeightGet(channel, weights);
  if (status != 0) return uint64_t{static_cast<uint32_t>(status)} << 32;
  uint8_t least = UINT8_MAX, greatest = 0;
  for (const uint8_t w : weights) {
    least = w < least ? w : least;
    greatest = w > greatest ? w : greatest;
  }
  return least | uint64_t{greatest} << 8;
}

constexpr DrvStep kRows[] = {
    {"brkcall", &CallStep},
    {"brkstate", &StateStep},
    {"afwts", &WeightsStep},
};

}  // namespace

DRV_STEPS(deferred, kRows);
