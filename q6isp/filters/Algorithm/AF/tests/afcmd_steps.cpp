// The channel controller's calls on the focus filter that the scenarios make before the host
// commands exist: each step calls the filter's public setter or getter with the host's arguments
// and immediate = 1, as every caller passes it.
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

constexpr bool kNow = true;
constexpr uint64_t kNoFilter = 0xDEAD'AF00;

CAFBase* Focus() { return static_cast<CAFBase*>(focus_test::Graph()->af()); }

/// a: channel. `OneShot`'s status.
uint64_t OneShotStep(uint64_t channel, uint64_t, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  return static_cast<uint32_t>(Focus()->OneShot(channel, kNow));
}

/// a: channel, b: enable. `PeakPredictEnable`'s status.
uint64_t PeakPredictStep(uint64_t channel, uint64_t enable, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  return static_cast<uint32_t>(Focus()->PeakPredictEnable(channel, enable != 0, kNow));
}

/// a: channel, b: position word, c: mode. `ManualPositionSet`'s status.
uint64_t ManualStep(uint64_t channel, uint64_t position, uint64_t mode) {
  if (Focus() == nullptr) return kNoFilter;
  return static_cast<uint32_t>(Focus()->ManualPositionSet(channel, static_cast<uint32_t>(position),
                                                          static_cast<uint16_t>(mode), kNow));
}

/// a: channel, b: property, c: value. `PropertyWrite`'s status, waiting without limit.
uint64_t PropertyWriteStep(uint64_t channel, uint64_t id, uint64_t value) {
  if (Focus() == nullptr) return kNoFilter;
  return static_cast<uint32_t>(
      Focus()->PropertyWrite(channel, static_cast<uint32_t>(id), static_cast<uint32_t>(value), -1));
}

/// a: channel, b: property. The value read << 32 | `PropertyRead`'s status.
uint64_t PropertyReadStep(uint64_t channel, uint64_t id, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  uint32_t value = 0;
  const int status = Focus()->PropertyRead(channel, static_cast<uint32_t>(id), &value);
  return uint64_t{value} << 32 | static_cast<uint32_t>(status);
}

/// a: channel, b: first index k. The engine's search list by `SearchPositionGet`: its count in
/// bits 48-63, positions k to k + 5 in bytes 0-5 (0 past the count); kNoFilter on a refusal.
uint64_t SearchPositionsStep(uint64_t channel, uint64_t first, uint64_t) {
  if (Focus() == nullptr) return kNoFilter;
  uint8_t positions[kAFSearchPositionGetListBytes] = {};
  sAFSearchPos list{.positions = positions};
  if (Focus()->SearchPositionGet(channel, &list) != 0) return kNoFilter;
  uint64_t answer = uint64_t{list.count} << 48;
  for (size_t i = 0; i < 6 && first + i < list.count && first + i < sizeof positions; ++i) {
    answer |= uint64_t{positions[first + i]} << (8 * i);
  }
  return answer;
}

constexpr DrvStep kRows[] = {
    {"oneshot", &OneShotStep},      {"peakpred", &PeakPredictStep},
    {"manpos", &ManualStep},        {"afpropw", &PropertyWriteStep},
    {"afpropr", &PropertyReadStep}, {"afsearchpos", &SearchPositionsStep},
};

}  // namespace

DRV_STEPS(afcmd, kRows);
