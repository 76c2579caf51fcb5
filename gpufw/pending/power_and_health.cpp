// The power-state machine and the fault handler are not in the tree yet: power management is off
// and faults are only recorded by the recovery thread's own rows.
#include "gpufw/events.h"
#include "gpufw/link.h"
#include "gpufw/power.h"

namespace gpufw {
namespace {

constexpr orvEventRow kPowerRows[] = {
    {power_event::Bit(power_event::kReset), orvPowerReset, 0},
};

}  // namespace

bool orvPowerManagementEnabled() { return false; }
std::span<const orvEventRow> orvPowerRows() { return kPowerRows; }
void OrvFaultHandle() {}
void orvProgressCheck() {}
void orvPowerTimersCancel() {}

void orvPowerThread(void*) { orvThreadLoop(orvThreads.power, orvPowerRows()); }

}  // namespace gpufw
