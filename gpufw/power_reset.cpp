// Row 0 of "kvr_power": the power reset. It runs first in the table and drops every other pending
// power event, those taken in the same wake included.
#include "gpufw/access.h"
#include "gpufw/power.h"

namespace gpufw {

constinit PowerCounterCopies orvPowerCounters;

void orvPowerReset(uint32_t, uint32_t* pending) {
  const auto* power = HostRecord<wire::GpuPowerRecord>(orvHost.root->power_record);
  if (orvPowerManagementEnabled() && power != nullptr && power->power_management != 0) {
    const Registers window = Window(wire::Window::kPower);
    window.write32(wire::power_regs::kEventControl,
                   window.read32(wire::power_regs::kEventControl) & ~0xFFu);
    orvPowerCounters.current =
        window.ReadSplit64(wire::power_regs::kCounterA, wire::power_regs::kCounterA + 4);
    orvPowerCounters.previous =
        window.ReadSplit64(wire::power_regs::kCounterB, wire::power_regs::kCounterB + 4);
  }
  orvPowerTimersCancel();
  *pending = 0;
  orvThreads.power.Clear();
}

}  // namespace gpufw
