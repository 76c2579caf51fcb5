// The channel controller's remaining calls on the phase-detection filter, with the controller's
// arguments: whether a channel's phase detection is set up and on, and the 36-byte control record.
#include <array>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

constexpr uint64_t kNoFilter = 0xDEAD'0DAF;
constexpr size_t kControlBytes = 36;

CPDAF* PhaseDetection() {
  return focus_test::Graph() != nullptr ? static_cast<CPDAF*>(focus_test::Graph()->pdaf())
                                        : nullptr;
}

/// a: channel. 1 when the channel's set-up exists and is enabled.
uint64_t EnabledStep(uint64_t channel, uint64_t, uint64_t) {
  CPDAF* pdaf = PhaseDetection();
  if (pdaf == nullptr) return kNoFilter;
  return pdaf->isEnabled(channel) ? 1 : 0;
}

/// a: channel, b: the value, c: the record's bytes 0 to 7 (the rest 0). The post's status.
uint64_t ControlStep(uint64_t channel, uint64_t value, uint64_t head) {
  CPDAF* pdaf = PhaseDetection();
  if (pdaf == nullptr) return kNoFilter;
  std::array<uint8_t, kControlBytes> data{};
  for (size_t i = 0; i < 8; ++i) data[i] = static_cast<uint8_t>(head >> (8 * i));
  return static_cast<uint32_t>(pdaf->control(channel, static_cast<uint32_t>(value), data.data()));
}

constexpr DrvStep kRows[] = {
    {"pdafon", &EnabledStep},
    {"pdafctl", &ControlStep},
};

}  // namespace

DRV_STEPS(controller, kRows);
