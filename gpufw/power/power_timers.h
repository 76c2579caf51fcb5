// The power thread's four timers. Each posts its event into "kvr_power" through the shared timer
// callback; an event whose timer is no longer armed does nothing, so a late expiry is harmless.
#pragma once

#include <cstdint>

#include "base/time.h"

namespace gpufw {

enum class PowerTimer : uint32_t { kHoldRelease, kOffDelay, kDither, kTick };

void orvPowerTimersPrepare();
void orvPowerTimerArm(PowerTimer timer, base::Micros after);
void orvPowerTimerCancel(PowerTimer timer);
/// Clears the timer's armed flag; answers whether it was set.
bool orvPowerTimerTake(PowerTimer timer);
bool orvPowerTimerArmed(PowerTimer timer);

}  // namespace gpufw
