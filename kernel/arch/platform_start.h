// The start of an image that brings up the platform and the power thread in one step.
#pragma once

#include "kernel/status.h"

/// Initialises the platform device, enables the wrapper and starts the power thread.
[[nodiscard]] MRL_status _mrl_platform_start();
