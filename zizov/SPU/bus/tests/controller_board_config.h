// The hub's configuration for the board with an I2C master on bus 2. It is held to the hub's
// run-time size too: the controller's code must fit beside everything else.
#pragma once

#include "zizov/aopfw/image_config.h"

inline constexpr kernel::ImageConfig kKernelConfig = aopfw::kImageConfig;
