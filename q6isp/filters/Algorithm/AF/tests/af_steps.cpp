// The focus filter's commands as the channel controller sends them, on the graph's focus filter:
// property writes and reads, the new-statistics switch, and commands parked until a frame trigger
// that a stand-in input pipe delivers.
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

namespace {

constexpr uint64_t kNoFilter = UINT64_MAX;

CAFVelmo* Filter() {
  if (focus_test::Graph() == nullptr) return nullptr;
  return static_cast<CAFVelmo*>(focus_test::Graph()->af());
}

/// a: channel, b: property id, c: value. The write's result.
uint64_t WriteStep(uint64_t channel, uint64_t id, uint64_t value) {
  CAFVelmo* f = Filter();
  if (f == nullptr) return kNoFilter;
  return static_cast<uint32_t>(
      f->PropertyWrite(channel, static_cast<uint32_t>(id), static_cast<uint32_t>(value), -1));
}

/// a: channel, b: property id, c: the value the caller holds before the read. The value after.
uint64_t ReadStep(uint64_t channel, uint64_t id, uint64_t before) {
  CAFVelmo* f = Filter();
  if (f == nullptr) return kNoFilter;
  uint32_t value = static_cast<uint32_t>(before);
  if (f->PropertyRead(channel, static_cast<uint32_t>(id), &value) != 0) return kNoFilter;
  return value;
}

/// a: channel, b: the new-statistics switch, sent at once. 0.
uint64_t NewStatsStep(uint64_t channel, uint64_t enable, uint64_t) {
  CAFVelmo* f = Filter();
  if (f == nullptr) return kNoFilter;
  const sAFNewCBAFStatsParams params{.enable = static_cast<uint8_t>(enable)};
  return static_cast<uint32_t>(f->NewCBAFStatsParamsSet(channel, &params, true));
}

/// a: channel, b: how many window-weight commands to park, c: the weight they set. The number of
/// parked commands afterwards.
uint64_t ParkStep(uint64_t channel, uint64_t count, uint64_t weight) {
  CAFVelmo* f = Filter();
  if (f == nullptr) return kNoFilter;
  uint8_t weights[16];
  for (uint8_t& w : weights) w = static_cast<uint8_t>(weight);
  for (uint64_t i = 0; i < count; ++i)
    static_cast<void>(f->WindowWeightSet(channel, weights, false));
  uint32_t sync = 0;
  static_cast<void>(f->PropertyRead(channel, 0x702, &sync));  // Waits until the task is idle.
  return f->ParkedCmdCountGet();
}

/// a: channel. The first window weight that the engine holds now.
uint64_t WeightStep(uint64_t channel, uint64_t, uint64_t) {
  CAFVelmo* f = Filter();
  if (f == nullptr) return kNoFilter;
  uint8_t weights[16] = {};
  if (f->WindowWeightGet(channel, weights) != 0) return kNoFilter;
  return weights[0];
}

/// Starts the filter as the graph does, binds a stand-in pipe to channel 0's statistics input,
/// starts the channel and posts one frame trigger on it. 0 once posted; the filter's task takes it
/// in its own time, after the step.
uint64_t TriggerStep(uint64_t, uint64_t, uint64_t) {
  CAFVelmo* f = Filter();
  if (f == nullptr) return kNoFilter;
  static CPipe* pipe = nullptr;
  if (pipe == nullptr) {
    pipe = new CPipe("AFTrigger", focus_test::Graph(), 4);
    if (!f->IsStarted() && f->Start() != 0) return kNoFilter - 4;
    if (f->BindInput(0, 0, 0, pipe) != 0) return kNoFilter - 1;
    if (f->ChannelStart(0) != 0) return kNoFilter - 2;
  }
  static size_t sequence = 0;
  if (pipe->Post(vrnMsg::Trigger(sequence++), os::kForever) != 0) return kNoFilter - 3;
  return 0;
}

constexpr DrvStep kRows[] = {
    {"afprop", &WriteStep}, {"afread", &ReadStep},     {"afstats", &NewStatsStep},
    {"afpark", &ParkStep},  {"afweight", &WeightStep}, {"aftrig", &TriggerStep},
};

}  // namespace

DRV_STEPS(af, kRows);
