// The kernel's configuration of the sensor hub's image.
#pragma once

#include "zizov/aopfw/image_config.h"

inline constexpr kernel::ImageConfig kKernelConfig = aopfw::kImageConfig;
