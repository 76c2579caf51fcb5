// The power and health side is not in the tree yet: the GPU counts as powered, power management
// is off, and faults are only recorded by the recovery thread's own rows.
#include "gpufw/events.h"
#include "gpufw/link.h"
#include "gpufw/power.h"

namespace gpufw {
namespace {

constexpr orvEventRow kPowerRows[] = {
    {power_event::Bit(power_event::kReset), orvPowerReset, 0},
};

}  // namespace

void orvInterruptLinesSetup() {}
void orvPowerUp() { orvBackgroundPower = background_power::kUp; }
bool orvPowerManagementEnabled() { return false; }
std::span<const orvEventRow> orvPowerRows() { return kPowerRows; }
std::span<const orvEventRow> orvInterruptRows() { return {}; }
void orvRecoveryStatusRead() {}
void OrvFaultHandle() {}
void orvProgressCheck() {}
void orvPowerTimersCancel() {}

void orvInterruptThread(void*) { orvThreadLoop(orvThreads.interrupt, orvInterruptRows()); }
void orvPowerThread(void*) { orvThreadLoop(orvThreads.power, orvPowerRows()); }

}  // namespace gpufw
