// The performance controllers that each sampling period runs on the power record, and the
// selection of the performance limit from their results.
#pragma once

#include <cstdint>

#include "gpufw/wire/shared_layout.h"

namespace gpufw {

void orvPowerEstimate(wire::GpuPowerRecord& power, uint32_t period_ticks);
void orvFrequencyCheck(wire::GpuPowerRecord& power);
void orvPowerLimitStep(wire::GpuPowerRecord& power, uint32_t steps);
void orvAveragedPowerStep(wire::GpuPowerRecord& power, uint32_t steps);
void orvUtilisationStep(wire::GpuPowerRecord& power);
void orvMinimumPerformance(wire::GpuPowerRecord& power);
void orvThermalUpdate(wire::GpuPowerRecord& power);
/// The thermal controller's step with `steps` steps of input `input` (hundredths of a degree).
void orvThermalStep(wire::GfxControllerBlock& block, uint32_t steps, float input);
/// The controllers over `periods` periods in which the GPU was off.
void orvIdleCatchUp(wire::GpuPowerRecord& power, uint32_t periods);
/// Sets the mode, the low and high states and the limit from the controllers' limits.
void orvLimitSelect(wire::GpuPowerRecord& power);

}  // namespace gpufw
