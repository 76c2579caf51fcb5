// The hub's configuration for the board with an I2C master on bus 2. The controller's code does
// not fit the hub's run-time size beside everything else, so this image is not held to it.
#pragma once

#include "zizov/aopfw/image_config.h"

inline constexpr kernel::ImageConfig kKernelConfig = [] {
  kernel::ImageConfig config = aopfw::kImageConfig;
  config.within_runtime_size = false;
  return config;
}();
