// The power-state machine on "kvr_power": its event handlers and what they share.
#pragma once

#include <cstdint>

#include "gpufw/wire/shared_layout.h"

namespace gpufw {

/// Values of the power record's state field.
namespace power_state {
inline constexpr uint32_t kRunning = 0, kDutyRequested = 1, kDeferred = 2, kDithering = 3,
                          kDown = 4;
}

inline constexpr uint64_t kTicksPerMs = 24'000;

/// Adds the time since the residency stamp to the current state's residency.
void orvResidencyCredit(wire::GpuPowerRecord& power);
/// Changes to the state that the selector names, when it is not the one in force.
void orvSelectedStateApply(wire::GpuPowerRecord& power);
/// Applies mode, states and limit that the limit selection set.
void orvLimitApply(wire::GpuPowerRecord& power);
/// Average frequency of the period from the time spent in each state.
void orvAverageFrequency(wire::GpuPowerRecord& power);

void orvPowerHandlePowerUp(wire::GpuPowerRecord& power);
void orvPowerDown(wire::GpuPowerRecord& power, bool immediate);
void orvPowerTick(wire::GpuPowerRecord& power);

}  // namespace gpufw
