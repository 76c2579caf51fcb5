// The sensor driver's decoding of its module's focus-pixel calibration, on blocks the host lends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hal/address.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/link/host_memory.h"

namespace {

using Unit = focus_test::UnitExchange::Unit;
static_assert(sizeof(PDAF::SensorUnit) == sizeof(Unit) &&
              offsetof(PDAF::SensorUnit, xtalk) == offsetof(Unit, xtalk) &&
              offsetof(PDAF::SensorUnit, scratch) == offsetof(Unit, scratch));

constexpr uint64_t kRefused = 0xDEAD'0000;

/// a: descriptor id, b: the device address of a UnitExchange, c: its size. 0, or kRefused for an
/// exchange outside host memory or an unknown descriptor.
uint64_t DecodeStep(uint64_t id, uint64_t address, uint64_t size) {
  const auto lent = vrn::ResolveHostMemory(hal::Address(address), size);
  const PDAF::SensorDescr* descr = PDAF::SensorDescr::Get(static_cast<int32_t>(id));
  if (!lent || lent->size() < sizeof(focus_test::UnitExchange) || descr == nullptr) return kRefused;
  auto* exchange = base::View<focus_test::UnitExchange>(*lent);
  // The unit is large for the debug agent's stack.
  static PDAF::SensorUnit unit;
  const size_t gain = std::min<size_t>(exchange->gainLength, sizeof exchange->gain);
  const size_t xtalk = std::min<size_t>(exchange->xtalkLength, sizeof exchange->xtalk);
  PDAF::SensorUnit::Decode(descr, exchange->gain, gain, exchange->xtalk, xtalk, &unit);
  std::memcpy(&exchange->unit, &unit, sizeof unit);
  return 0;
}

constexpr DrvStep kRows[] = {
    {"pdafunit", &DecodeStep},
};

}  // namespace

DRV_STEPS(pdafunit, kRows);
