// Row 0 of "kvr_power": the power reset. It runs first in the table and drops every other pending
// power event, those taken in the same wake included.
#include "gpufw/access.h"
#include "gpufw/power.h"

namespace gpufw {

constinit PowerCounterCopies orvPowerCounters;

void orvPowerReset(uint32_t, uint32_t* pending) {
  const auto* power = HostRecord<wire::GpuPowerRecord>(orvHost.root->power_record);
  if (orvPowerManagementEnabled() && power != nullptr && power->power_management != 0)
    orvCounterSnapshot();
  orvPowerTimersCancel();
  *pending = 0;
  orvThreads.power.Clear();
}

}  // namespace gpufw
