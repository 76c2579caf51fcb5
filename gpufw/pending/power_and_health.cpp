// The performance controllers, the fault handler and the progress check are not in the tree yet:
// the controllers leave their limits as the record holds them, and faults are only recorded by
// the recovery thread's own rows.
#include "gpufw/power.h"
#include "gpufw/power/controllers.h"

namespace gpufw {

void OrvFaultHandle() {}
void orvProgressCheck() {}

void orvPowerEstimate(wire::GpuPowerRecord&, uint32_t) {}
void orvFrequencyCheck(wire::GpuPowerRecord&) {}
void orvPowerLimitStep(wire::GpuPowerRecord&, uint32_t) {}
void orvAveragedPowerStep(wire::GpuPowerRecord&, uint32_t) {}
void orvUtilisationStep(wire::GpuPowerRecord&) {}
void orvMinimumPerformance(wire::GpuPowerRecord&) {}
void orvThermalUpdate(wire::GpuPowerRecord&) {}
void orvIdleCatchUp(wire::GpuPowerRecord&, uint32_t) {}

}  // namespace gpufw
