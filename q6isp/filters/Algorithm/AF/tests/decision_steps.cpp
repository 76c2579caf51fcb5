// The channel controller's calls that choose how the focus engine decides a scan, made before the
// host commands exist: the focus mode, the filter-bank histories, the search switches, the
// Quadrane decision and the start of peak tracking, each through the filter's
// public setter with immediate = 1.
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/af_commands.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

constexpr bool kNow = true;
constexpr uint64_t kNoFilter = 0xDEAD'AF01;

CAFVelmo* Focus() {
  if (focus_test::Graph() == nullptr) return nullptr;
  return static_cast<CAFVelmo*>(focus_test::Graph()->af());
}

/// a: channel, b: focus mode (1: every window decides). `FocusModeSet`'s status.
uint64_t FocusModeStep(uint64_t channel, uint64_t mode, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  return static_cast<uint32_t>(Focus()->FocusModeSet(channel, static_cast<uint16_t>(mode), kNow));
}

/// a: channel, b: count. `AllocateAFHistoryBuffers`'s status.
uint64_t HistoryStep(uint64_t channel, uint64_t count, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  return static_cast<uint32_t>(
      Focus()->AllocateAFHistoryBuffers(channel, static_cast<uint32_t>(count), kNow));
}

/// a: channel, b: enable. `QuadraneParamsSet`'s status.
uint64_t QuadraneStep(uint64_t channel, uint64_t enable, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  const sAFQuadraneParams params{.enable = static_cast<uint8_t>(enable)};
  return static_cast<uint32_t>(Focus()->QuadraneParamsSet(channel, &params, kNow));
}

/// a: channel, b: the five search switches, bit i switch i. `NewCBAFSearchParamsSet`'s status.
uint64_t SearchStep(uint64_t channel, uint64_t switches, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  sAFNewCBAFSearchParams params{};
  for (int i = 0; i < 5; ++i) params.switches[i] = static_cast<uint8_t>((switches >> i) & 1);
  return static_cast<uint32_t>(Focus()->NewCBAFSearchParamsSet(channel, &params, kNow));
}

/// a: channel, b: direction, c: speed mode. `PeakTrackingStart`'s status.
uint64_t TrackingStep(uint64_t channel, uint64_t direction, uint64_t speedMode) {
  if (Focus() == nullptr) return kNoFilter;
  return static_cast<uint32_t>(Focus()->PeakTrackingStart(channel, static_cast<uint32_t>(direction),
                                                          static_cast<uint32_t>(speedMode), kNow));
}

constexpr DrvStep kRows[] = {
    {"afmode", &FocusModeStep}, {"afhist", &HistoryStep},  {"quadrane", &QuadraneStep},
    {"ptstart", &TrackingStep}, {"afswitch", &SearchStep},
};

}  // namespace

DRV_STEPS(decision, kRows);
